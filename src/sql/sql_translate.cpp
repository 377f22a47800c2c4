/*
 * Turns a compiled SQL statement into the text of a dialect, or picks out the fields that a fetch
 * fills. Both entry points, SQLTranslate and SQLFetchTranslate, walk the items through ItemReader,
 * which stops alike at the end letter and on a fault, so the caller has to ask failed()
 * afterwards. A translation hands the items to Output, which grows two texts in step: the shown
 * one with the values written in, and the engine's one with $n placeholders whose values collect
 * in params. Overflow is signalled through the global IsSQLBuffFull, so one translation must end
 * before the next begins.
 */
#include "sql/sql_translate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "interp/command_support.h"
#include "pm/os/beep.h"
#include "sql/sql_words.h"
#include "task/field_storage.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/message_request.h"
#include "values/string_utils.h"
#include "values/value_conversions.h"

namespace sql {

// Set by sMoveSQL and cleared when an Output is constructed, so it still describes the last
// translation after that has returned. A text that finish() rejects for want of room for its zero
// byte leaves it false.
bool IsSQLBuffFull = false;

namespace {

constexpr short kMsgSqlBufferFull = 20;

// One item of a compiled statement; `chars` points into the task's SQL text.
struct Item {
    char letter = 0;
    std::uint16_t number = 0;  // keyword code, field number, count, or the length of `chars`
    char fileId = 0;           // T and F
    char* chars = nullptr;     // F, W, I
};

// Walks the items of one statement, checking every length against the end of the SQL text.
class ItemReader {
  public:
    // Byte 0 of the statement is skipped and byte 1 is the server letter, so the items start at
    // offset + 2. Without an SQL text the size counts as 0 and the reader is failed from the
    // start; server() then stays 0.
    explicit ItemReader(std::size_t offset) : pos_(offset + 2) {
        const std::size_t size = task::pBinarySQLBuff ? task::ulSQLBuffSize : 0;
        end_ = size;
        if (offset + 2 > size) {
            failed_ = true;
            return;
        }
        server_ = task::pBinarySQLBuff[offset + 1];
    }
    char server() const { return server_; }
    bool failed() const { return failed_; }
    bool unknownLetter() const { return unknown_; }

    // The next item, or nullopt at the end of the statement (E, S) or on a fault (failed()).
    std::optional<Item> next() {
        Item it;
        // A text that runs out before an E or S is a fault, not an end, because take() sets
        // failed_. Once failed, the reader yields nothing more.
        if (failed_ || !take(1)) return std::nullopt;
        it.letter = task::pBinarySQLBuff[pos_ - 1];
        switch (it.letter) {
            case 'E':
            case 'S':
                return std::nullopt;
            case 'K':
            case 'V':
            case 'L':
            case 'A':
            case 'C':
                if (!number(it.number)) return std::nullopt;
                return it;
            case 'T':
                if (!take(1)) return std::nullopt;
                it.fileId = task::pBinarySQLBuff[pos_ - 1];
                return it;
            case 'F':
            case 'W':
            case 'I': {
                if (!number(it.number)) return std::nullopt;
                if (it.letter != 'I') {
                    if (!take(1)) return std::nullopt;
                    it.fileId = task::pBinarySQLBuff[pos_ - 1];
                }
                if (!take(it.number)) return std::nullopt;
                // take() has already moved past the characters, so their start lies `number` bytes
                // back.
                it.chars = task::pBinarySQLBuff + pos_ - it.number;
                return it;
            }
            default:
                failed_ = unknown_ = true;
                return std::nullopt;
        }
    }

    // The letter and first number of the item that follows, without moving.
    std::optional<Item> peek() {
        // Position and both flags are put back, so a faulty item seen ahead of time is not
        // reported until the loop itself reaches it.
        const std::size_t saved = pos_;
        const bool savedFailed = failed_, savedUnknown = unknown_;
        std::optional<Item> it = next();
        pos_ = saved;
        failed_ = savedFailed;
        unknown_ = savedUnknown;
        return it;
    }

  private:
    // Claims n bytes and moves past them; callers then read backwards from pos_. On failure the
    // position stays put and failed_ is set.
    bool take(std::size_t n) {
        if (pos_ + n > end_) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    bool number(std::uint16_t& out) {
        if (!take(2)) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(task::pBinarySQLBuff + pos_ - 2);
        // Low byte first: the bytes 44 and 1 give 44 + 256 = 300. Going through unsigned char
        // keeps bytes above 127 from turning negative.
        out = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        return true;
    }

    std::size_t pos_;
    std::size_t end_ = 0;
    char server_ = 0;
    bool failed_ = false;
    bool unknown_ = false;
};

bool knownServer(char c) {
    return c == 'I' || c == 'O' || c == 'Q';
}

// A fixed-width name: up to its first zero byte, trailing blanks cut.
std::string_view fixedName(const char* area, std::size_t size) {
    std::size_t n = 0;
    while (n < size && area[n] != 0) ++n;
    while (n > 0 && area[n - 1] == ' ') --n;
    return {area, n};
}

// Null when the id maps to no unit of the task's file table; the translation then fails with -1.
const task::_FilStruct* fileOfId(char id) {
    const short unit = values::TransFileId(id);
    if (unit < 0 || unit >= task::tableCount(task::SLOT_FILES) || !task::pFilStruct) return nullptr;
    return &task::pFilStruct[unit];
}

// A host variable's stored bytes (zero bytes for a vector without a current element) and its text
// before the dialect dresses it: the stored bytes of a date or a Hebrew text, otherwise the display
// text. A text stops at a zero byte (no SQL text can hold one); a number is never cut to its
// display width.
struct HostValue {
    const task::_FldStruct* fld = nullptr;
    std::vector<std::uint8_t> stored;
    std::string text;
};

// Fills v from the field's current value; false when the task has no such field. dressValue relies
// on both `stored` and `text` being set here.
bool hostValue(short field, HostValue& v) {
    v.fld = interp::fieldRecord(field);
    if (!v.fld) return false;
    const task::_FldFormat& fmt = v.fld->Format;
    // At least 8 zeroed bytes, whatever the field's length, so bytes that the read does not fill
    // are zero for the conversions below.
    v.stored.assign(std::max<std::size_t>(v.fld->sLength, 8), 0);
    task::VsHighGet(field, v.stored.data());
    const auto* bytes = reinterpret_cast<const char*>(v.stored.data());
    if (fmt.cType == 'D') {
        // The four raw date bytes, not a readable date; dressValue builds its literal from
        // `stored` instead, while an L item writes these bytes as they are.
        v.text.assign(bytes, 4);
    } else if (fmt.cType == 'X') {
        v.text.assign(bytes, std::min<std::size_t>(fmt.sLength, v.fld->sLength));
        // Cuts the text at its first zero byte; without one it keeps the full length taken above.
        v.text.resize(std::strlen(v.text.c_str()));
    } else {
        v.text.assign(values::displayTextCapacity(fmt), '\0');
        values::TransNum2Text(v.stored.data(), v.text.data(), fmt, v.text.size());
        v.text.resize(std::strlen(v.text.c_str()));
    }
    return true;
}

// A V item as the dialect writes it: prefix, literal, suffix; the parameter carries the value.
struct HostLiteral {
    std::string prefix, literal, suffix;
    SqlParam param;
};

std::string twoDigits(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02u", v);
    return b;
}

// Gives the literal for the shown text and the parameter for the engine from the same value. May
// move v.text away, so v.text must not be used afterwards.
HostLiteral dressValue(char server, HostValue& v) {
    HostLiteral h;
    const char type = v.fld->Format.cType;
    std::string& text = v.text;
    if (type == 'D') {
        const std::uint8_t* d = v.stored.data();
        if (server == 'Q') {
            char b[24];
            std::snprintf(b, sizeof b, "%10ld", static_cast<long>(values::TransDateToDays(d)));
            h.literal = b;
            // The shown literal is padded to ten places, while the parameter drops the leading
            // blanks so that it reads as a plain number.
            h.param = {SqlParam::Kind::Number, std::string(b + std::strspn(b, " "))};
            return h;
        }
        // The stored bytes are century, year, month, day: 19, 92, 3, 5 becomes 05.03.1992.
        h.param = {SqlParam::Kind::Date,
                   twoDigits(d[3]) + "." + twoDigits(d[2]) + "." + twoDigits(d[0]) + twoDigits(d[1])};
        h.literal = "'" + h.param.value + "'";
        if (server == 'O') h.prefix = "to_date (", h.suffix = ", 'DD.MM.YYYY')";
        return h;
    }
    if (type == 'T') {
        if (server == 'Q') {
            char b[24];
            std::snprintf(b, sizeof b, "%5ld", static_cast<long>(values::TransTimeToSec(v.stored.data())));
            h.literal = b;
            h.param = {SqlParam::Kind::Number, std::string(b + std::strspn(b, " "))};
            return h;
        }
        h.param = {SqlParam::Kind::Time, text};
        h.literal = "'" + text + "'";
        if (server == 'O') h.prefix = "to_date (", h.suffix = ", 'HH24:MI:SS')";
        return h;
    }
    if (type == 'X' || values::storedWidth(type) == 0) {
        // A text with a percent sign may serve as a LIKE pattern, where trailing blanks would have
        // to match too: "AB%   " becomes "AB%". Other texts keep their blanks.
        if (text.find('%') != std::string::npos) text.erase(text.find_last_not_of(' ') + 1);
        h.literal = "'";
        for (char c : text) {
            h.literal += c;
            // Quotes are doubled in the shown literal alone: O'Neil is shown as 'O''Neil', while
            // the parameter stays O'Neil.
            if (c == '\'') h.literal += '\'';
        }
        h.literal += "'";
        h.param = {SqlParam::Kind::Text, std::move(text)};
        return h;
    }
    h.literal = text;
    // Leading blanks go. For an all-blank text the search finds nothing, and min() turns that into
    // the text's size, giving an empty parameter instead of an exception from substr.
    h.param = {SqlParam::Kind::Number, text.substr(std::min(text.size(), text.find_first_not_of(' ')))};
    return h;
}

// The two outputs side by side: the statement buffer (values written in) and the engine's text.
class Output {
  public:
    Output(char* buffer, SqlStatement& st) : buf_(buffer), st_(st) {
        // The whole buffer is blanked up front, which is why separator() can just advance pos_
        // without writing a blank.
        std::memset(buf_, ' ', kSqlBufferSize);
        IsSQLBuffFull = false;
    }
    // Writes a piece of an item (no separator).
    void piece(std::string_view shown, std::string_view text) {
        sMoveSQL(shown.data(), shown.size(), buf_, pos_);
        if (!IsSQLBuffFull) pos_ += shown.size();
        st_.text.append(text);
    }
    void piece(std::string_view both) { piece(both, both); }
    // Ends an item: one blank.
    void separator() {
        ++pos_;
        st_.text += ' ';
    }
    std::size_t pos() const { return pos_; }
    // Drops everything written from `shownAt` / `textAt` on (the INTO clause).
    void cut(std::size_t shownAt, std::size_t textAt) {
        // The dropped part has to be blank again, since later separators rely on the blanks
        // already being there.
        std::memset(buf_ + shownAt, ' ', pos_ - shownAt);
        pos_ = shownAt;
        st_.text.resize(textAt);
    }
    // The last separator becomes the terminating zero; false when that has no room (the text fills
    // the whole buffer).
    bool finish() {
        // The last item left a separator behind, which gives up its place to the zero byte. A text
        // of 31999 characters still fits; with 32000 the zero would land at position 32000, past
        // the end, and the result is false.
        if (pos_ > 0) --pos_;
        if (pos_ >= kSqlBufferSize) return false;
        buf_[pos_] = 0;
        // Removes the matching separator from the engine's text, so both texts end with their last
        // item.
        if (!st_.text.empty()) st_.text.pop_back();
        st_.shown.assign(buf_, pos_);
        return true;
    }

  private:
    char* buf_;
    SqlStatement& st_;
    std::size_t pos_ = 0;
};

void sixTones() {
    for (unsigned f = 100; f <= 600; f += 100) pm::DosBeep(f, f);
}

// Serves all three server letters; the differences are chosen by st.cSrvrCode, which must be set
// before the call. Returns 0, or -1 with `st` partly filled.
short TranslateToDB2(ItemReader& reader, Output& out, SqlStatement& st) {
    bool selectList = false, firstKeyword = true, seenFrom = false;
    std::optional<std::size_t> intoShown, intoText, intoParams;
    while (std::optional<Item> it = reader.next()) {
        switch (it->letter) {
            case 'K': {
                const char* word = nullptr;
                if (FindSQLToken(static_cast<std::int16_t>(it->number), &word) != 0) return -1;
                const auto code = static_cast<std::int16_t>(it->number);
                // The first keyword alone sets the opcode, so the SELECT inside an INSERT does not
                // change it.
                if (firstKeyword) st.opcode = code, firstKeyword = false;
                if (code == kWordSelect) selectList = true;
                if (code == kWordInto && !seenFrom && !intoShown) {
                    // Remembers where INTO begins in both texts and in the parameter list, because
                    // all three must be rolled back together once FROM arrives.
                    intoShown = out.pos(), intoText = st.text.size(), intoParams = st.params.size();
                }
                if (code == kWordFrom && !seenFrom) {
                    seenFrom = true;
                    // INTO names the receiving fields; the engine never sees it.
                    if (intoShown && st.opcode == kWordSelect) {
                        out.cut(*intoShown, *intoText);
                        // Keeps the numbering dense: with one V before INTO and two inside it, $2
                        // and $3 are dropped and the first V after FROM becomes $2 again.
                        st.params.resize(*intoParams);
                    }
                }
                if (code == kWordInto || code == kWordFrom) selectList = false;
                out.piece(word);
                break;
            }
            case 'T': {
                const task::_FilStruct* file = fileOfId(it->fileId);
                if (!file) return -1;
                // The first table decides the database of the statement; later tables leave it
                // alone.
                if (st.szDBName[0] == 0) {
                    const std::string_view db = fixedName(file->cDBaseName, sizeof file->cDBaseName);
                    std::memcpy(st.szDBName, db.data(), db.size());
                }
                out.piece(fixedName(file->cFile, sizeof file->cFile));
                break;
            }
            case 'F':
            case 'W': {
                char wrap = 0;
                if (selectList && st.cSrvrCode == 'O') {
                    // The receiving field follows its column as an A item, so the reader has to
                    // look ahead before the column is written. The result has the form: to_char (
                    // TAB.COL  , 'DD.MM.YYYY').
                    const std::optional<Item> following = reader.peek();
                    if (following && following->letter == 'A') {
                        const task::_FldStruct* target =
                            interp::fieldRecord(static_cast<short>(following->number));
                        if (target && (target->Format.cType == 'D' || target->Format.cType == 'T'))
                            wrap = target->Format.cType;
                    }
                }
                if (wrap) out.piece("to_char ( ");
                if (it->letter == 'F') {
                    const task::_FilStruct* file = fileOfId(it->fileId);
                    if (!file) return -1;
                    out.piece(fixedName(file->cFile, sizeof file->cFile));
                    out.piece(".");
                }
                out.piece(std::string_view(it->chars, it->number));
                out.piece("  ");
                if (wrap == 'D') out.piece(", 'DD.MM.YYYY')");
                if (wrap == 'T') out.piece(", 'HH24:MI:SS')");
                break;
            }
            case 'I':
                // A literal "YES" becomes 'YES'. The change is made in the task's SQL text itself,
                // so a later translation finds single quotes already. The length test keeps a lone
                // quote character from counting as both ends.
                if (it->number >= 2 && it->chars[0] == '"' && it->chars[it->number - 1] == '"')
                    it->chars[0] = it->chars[it->number - 1] = '\'';
                out.piece(std::string_view(it->chars, it->number));
                break;
            case 'V':
            case 'L': {
                HostValue v;
                if (!hostValue(static_cast<short>(it->number), v)) return -1;
                if (it->letter == 'L') {
                    out.piece(v.text);
                    break;
                }
                HostLiteral h = dressValue(st.cSrvrCode, v);
                // Pushed before the text is written, so that the list's size is the number of this
                // placeholder: the third V becomes $3.
                st.params.push_back(std::move(h.param));
                out.piece(h.prefix);
                out.piece(h.literal, "$" + std::to_string(st.params.size()));
                out.piece(h.suffix);
                break;
            }
            case 'A':
                if (!interp::fieldRecord(static_cast<short>(it->number))) return -1;
                continue;  // writes nothing, not even a separator
            case 'C':
                // The first count is kept, so the count of a nested SELECT does not replace it.
                if (st.columns == 0) st.columns = static_cast<std::int16_t>(it->number);
                break;
        }
        if (it->letter != 'C') out.separator();
        // Tested once per item, after all its pieces; an item that did not fit makes the whole
        // translation fail rather than being cut short.
        if (IsSQLBuffFull) {
            values::requestMessage({kMsgSqlBufferFull, 1, 3, 0});
            return -1;
        }
    }
    if (reader.unknownLetter()) sixTones();
    if (reader.failed()) return -1;
    if (!out.finish()) {
        values::requestMessage({kMsgSqlBufferFull, 1, 3, 0});
        return -1;
    }
    return 0;
}

}  // namespace

void sMoveSQL(const char* source, std::size_t length, char* buffer, std::size_t at) {
    // A piece may end exactly at the buffer's end: 10 bytes at 31990 are copied, 11 bytes set the
    // flag and nothing is copied.
    if (at + length > kSqlBufferSize) {
        IsSQLBuffFull = true;
        return;
    }
    std::memcpy(buffer + at, source, length);
}

// `out` is emptied first, so a statement that fails early leaves nothing of the previous one. A
// fault found later can leave `out` and the buffer partly filled, so both count only when the
// result is 0.
short SQLTranslate(std::size_t offset, SqlStatement& out, char* SQLQuery, char serverOverride) {
    out = SqlStatement{};
    ItemReader reader(offset);
    if (reader.failed()) return -1;
    const char server = serverOverride ? serverOverride : reader.server();
    if (!knownServer(server)) return -1;
    out.cSrvrCode = server;
    // Stands in when the caller passes no buffer. It is shared between calls, which does no harm
    // to results because finish() copies the text into `shown`.
    static char scratch[kSqlBufferSize];
    Output output(SQLQuery ? SQLQuery : scratch, out);
    return TranslateToDB2(reader, output, out);
}

short SQLFetchTranslate(std::size_t offset, FetchTargets& out) {
    // Cleared rather than replaced: a fetch loop reuses the lists without allocating.
    out.cSrvrCode = 0;
    out.columns = 0;
    out.fields.clear();
    out.types.clear();
    ItemReader reader(offset);
    if (reader.failed() || !knownServer(reader.server())) return -1;
    out.cSrvrCode = reader.server();
    while (std::optional<Item> it = reader.next()) {
        // Stopping here keeps host variables of the WHERE clause from being taken for receiving
        // fields.
        if (it->letter == 'K' && it->number == static_cast<std::uint16_t>(kWordFrom)) return 0;
        if (it->letter == 'K' && it->number == static_cast<std::uint16_t>(kWordInto)) {
            // Targets named in an INTO list replace those met in the select list: with a count of
            // 2, the items A 5, A 6, INTO, L 7, L 8 leave the fields 7 and 8.
            out.fields.clear();
            out.types.clear();
        } else if (it->letter == 'C' && out.columns == 0) {
            out.columns = static_cast<std::int16_t>(it->number);
        } else if ((it->letter == 'A' || it->letter == 'L' || it->letter == 'V') &&
                   out.fields.size() < static_cast<std::size_t>(std::max<std::int16_t>(out.columns, 0))) {
            const task::_FldStruct* fld = interp::fieldRecord(static_cast<short>(it->number));
            if (!fld) return -1;
            out.fields.push_back(static_cast<std::int16_t>(it->number));
            out.types.push_back({fld->Format.cType, fld->sLength});
        }
    }
    return reader.failed() ? -1 : 0;
}

}  // namespace sql
