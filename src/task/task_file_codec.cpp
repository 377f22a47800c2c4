/*
 * Converts a task file between three forms: its bytes, an image made of header, slot tables and
 * gaps, and a typed program of record vectors. Decoding splits the bytes by the directory and then
 * turns the slot bytes into records; encoding goes the other way, either into an image whose table
 * places are kept or into a freshly laid out one. A record's layout lives in one field list that a
 * reading or a writing cursor walks, and the slot list macro ties slots to program members.
 * Problems are appended to the caller's vector, so one bad table does not stop work on the others.
 */
#include "task/task_file_codec.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "task/little_endian.h"

namespace task {
namespace {

// Reads or writes one record's fields in order; the same field list drives both directions so the
// two can never disagree about an offset.
class Reader {
  public:
    // The cursor holds no end pointer, so the caller must supply at least the record's full size
    // in bytes; nothing here stops a read past them.
    explicit Reader(const std::uint8_t* p) : p_(p) {}
    Reader& operator()(char& v) {
        v = static_cast<char>(p_[pos_++]);
        return *this;
    }
    Reader& operator()(std::uint8_t& v) {
        v = p_[pos_++];
        return *this;
    }
    Reader& operator()(std::int16_t& v) {
        // The position moves by the width in the file, not by the layout of the struct in memory,
        // so compiler padding and alignment have no influence on offsets.
        v = getI16(p_ + pos_);
        pos_ += 2;
        return *this;
    }
    Reader& operator()(std::uint16_t& v) {
        v = getU16(p_ + pos_);
        pos_ += 2;
        return *this;
    }
    Reader& operator()(std::int32_t& v) {
        v = getI32(p_ + pos_);
        pos_ += 4;
        return *this;
    }
    Reader& operator()(float& v) {
        v = getF32(p_ + pos_);
        pos_ += 4;
        return *this;
    }
    // A point is read as cx followed by cy, each through the overload for its own type, so a point
    // member can stand in a field list like a scalar.
    Reader& operator()(_ZepPoint& v) { return (*this)(v.cx)(v.cy); }
    template <std::size_t N>
    Reader& operator()(char (&v)[N]) {
        // Copies the N bytes raw and adds no terminator: text that fills its field completely has
        // no zero byte at the end, so readers of such a member must bound it by N.
        std::memcpy(v, p_ + pos_, N);
        pos_ += N;
        return *this;
    }
    template <std::size_t N>
    Reader& operator()(std::int16_t (&v)[N]) {
        for (auto& e : v) (*this)(e);
        return *this;
    }

  private:
    const std::uint8_t* p_;
    // Offset of the next unread byte from p_; the overloads advance it, so the order of the calls
    // alone decides where a field is read.
    std::size_t pos_ = 0;
};

// The writing counterpart of Reader, with the same set of overloads and the same widths. A member
// type added to one class needs its match in the other, or the shared field lists no longer
// compile for both directions. It too has no end pointer, so the target must have room for the
// whole record.
class Writer {
  public:
    explicit Writer(std::uint8_t* p) : p_(p) {}
    Writer& operator()(char v) {
        p_[pos_++] = static_cast<std::uint8_t>(v);
        return *this;
    }
    Writer& operator()(std::uint8_t v) {
        p_[pos_++] = v;
        return *this;
    }
    Writer& operator()(std::int16_t v) {
        putI16(p_ + pos_, v);
        pos_ += 2;
        return *this;
    }
    Writer& operator()(std::uint16_t v) {
        putU16(p_ + pos_, v);
        pos_ += 2;
        return *this;
    }
    Writer& operator()(std::int32_t v) {
        putI32(p_ + pos_, v);
        pos_ += 4;
        return *this;
    }
    Writer& operator()(float v) {
        putF32(p_ + pos_, v);
        pos_ += 4;
        return *this;
    }
    Writer& operator()(const _ZepPoint& v) { return (*this)(v.cx)(v.cy); }
    template <std::size_t N>
    Writer& operator()(const char (&v)[N]) {
        // Writes all N bytes, including whatever follows a terminator inside the array, so
        // leftover bytes of a decoded name come back unchanged.
        std::memcpy(p_ + pos_, v, N);
        pos_ += N;
        return *this;
    }
    template <std::size_t N>
    Writer& operator()(const std::int16_t (&v)[N]) {
        for (auto e : v) (*this)(e);
        return *this;
    }

  private:
    std::uint8_t* p_;
    std::size_t pos_ = 0;
};

// Field lists, in file order; one list serves decoding and encoding.
template <class IO, class R>
[[gnu::always_inline]] inline void ioGnrl(IO& io, R& r) {
    // The order of this chain is the file layout: moving, adding or dropping a member shifts the
    // offset of what follows it. R is deduced as a const record when encoding and as a plain one
    // when decoding, which lets one list serve both. The pad member is carried along so that a
    // decoded record encodes to the same bytes.
    io(r.cTskName)(r.sInitLabel)(r.sMainLabel)(r.sTermLabel)(r.cCycleVal)(r.cFileDicType)(r.sMainTblName)(
        r.sMainKeyName)(r.sIntervLabel)(r.cAccessVal)(r.ucPad33);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioPrinter(IO& io, R& r) {
    io(r.cName)(r.sPaperType)(r.sFormSize)(r.sStartLine)(r.sEndLine)(r.sOpenRoutine)(r.sEndRoutine)(
        r.sScreenWidth);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioFil(IO& io, R& r) {
    io(r.cDicType)(r.cFile)(r.cHandle)(r.ucPad31)(r.usRecordLength)(r.usNoOfRecords)(r.cOrganization)(
        r.cAccess)(r.cSharing)(r.ucPad39)(r.usBufferAddres)(r.cDBaseName);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioFld(IO& io, R& r) {
    // The nested Format members are written out in place between the description and lBufPtr.
    // Format.sLength and sLength are two separate values at different offsets, so neither may be
    // dropped as a duplicate.
    io(r.cDictType)(r.cDescription)(r.Format.cType)(r.Format.cSubType)(r.Format.sLength)(r.lBufPtr)(
        r.sRepFactor)(r.sLength);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioWindow(IO& io, R& r) {
    io(r.Pos)(r.Dimensions)(r.cStyle)(r.sBGAttrib)(r.sTitleFieldPtr)(r.cTitle)(r.usIcon)(r.IconPos)(
        r.IconDim);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioWindowFields(IO& io, R& r) {
    io(r.sWindowID)(r.sOutFieldPtr)(r.sInFieldPtr)(r.Pos)(r.Dimensions)(r.cStyle)(r.sBGAttrib)(r.sFGAttrib)(
        r.sSubScreen)(r.sHelpFieldPtr)(r.sHelpPanel)(r.Mtg)(r.MtgVal)(r.cTitPlace)(r.fSplitLinePos)(
        r.sPrintAttrib);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioCommand(IO& io, R& r) {
    // The pad bytes sit between the other fields because they occupy file positions there; leaving
    // one out would move the rest of the command by a byte.
    io(r.Mtg1)(r.Mtg1Val)(r.ucPad3)(r.Mtg2)(r.Mtg2Val)(r.ucPad7)(r.sBoolCode)(r.sCmdOpCode)(r.sParam1)(
        r.sParam2)(r.sParam3)(r.GotoMtg)(r.GotoMtgVal)(r.ucPad21)(r.sGotoCmd);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioBreak(IO& io, R& r) {
    io(r.sBreakNumber)(r.sBreakField)(r.sOldField)(r.sInitLabel)(r.sEndLabel)(r.sLineId)(r.sSkipPage)(
        r.sStatus)(r.sAddLab)(r.sTaskNum);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioRange(IO& io, R& r) {
    io(r.sLabel)(r.sFieldName)(r.sMinimName)(r.sMaximName)(r.sOperator);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioEditWindow(IO& io, R& r) {
    io(r.sWindowID)(r.Pos)(r.Dimensions)(r.cStyle)(r.sBGAttrib)(r.sBGColor)(r.sTitleBarPtr)(r.sUserTilePtr);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioKey(IO& io, R& r) {
    io(r.sUnitNum)(r.sKeyNum)(r.sKeySegments);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioEditOp(IO& io, R& r) {
    io(r.sID)(r.sKey)(r.sActionCode)(r.sKeyCode)(r.sRoutinePC)(r.Mtg)(r.cKeyText);
}
template <class IO, class R>
[[gnu::always_inline]] inline void ioExtCommand(IO& io, R& r) {
    io(r.cIDType)(r.acName)(r.acServer);
}

// Records of a table from its slot bytes: as many whole records as the bytes hold.
template <class T>
void decodeTable(const std::vector<std::uint8_t>& bytes, std::vector<T>& out) {
    // Integer division drops a trailing partial record: 25 bytes of 10-byte records give 2
    // records, and the last 5 bytes are not decoded. Empty bytes give an empty table.
    const std::size_t n = bytes.size() / T::kRecordSize;
    // Reserving comes before assign, which then fills the existing storage, so one record can be
    // appended later without moving the table.
    out.reserve(n + 1);  // room for the spare record the loader adds
    out.assign(n, T{});
    for (std::size_t i = 0; i < n; ++i) decodeRecord(bytes.data() + i * T::kRecordSize, out[i]);
}

template <class T>
std::vector<std::uint8_t> encodeTable(const std::vector<T>& records) {
    // The buffer has its final size before encoding starts, since encodeRecord writes through a
    // raw pointer and cannot grow it.
    std::vector<std::uint8_t> bytes(records.size() * T::kRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i)
        encodeRecord(records[i], bytes.data() + i * T::kRecordSize);
    return bytes;
}

// A byte block is its own encoding.
void decodeTable(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out) {
    // For a byte vector overload resolution prefers this plain function to the template above,
    // which could not compile for a type without kRecordSize. Both byte overloads must stay
    // declared ahead of the macro expansions that call them.
    out = bytes;
}
std::vector<std::uint8_t> encodeTable(const std::vector<std::uint8_t>& bytes) {
    return bytes;
}

std::vector<std::uint8_t> encodedTable(const TaskProgram& p, int slot) {
    // The macro expands to one case for each entry of the slot list, and the member's type selects
    // the record or the byte version of encodeTable. A new slot in the list is therefore picked up
    // here without an edit.
    switch (slot) {
#define ZEPHON_SLOT_ENCODE(slot, kind, type, member, global) \
    case slot:                                               \
        return encodeTable(p.member);
        ZEPHON_TASK_SLOTS(ZEPHON_SLOT_ENCODE)
#undef ZEPHON_SLOT_ENCODE
    }
    // Reached by slot numbers that the list does not name; they yield an empty table.
    return {};
}

// Calls f(slot, bytes) for every used slot's encoded table of the program, in slot order (the order
// a fresh layout places them in).
template <class F>
void forEachEncodedTable(const TaskProgram& p, F&& f) {
    // Slots without a SlotInfo are skipped, so callbacks may use slotInfo(slot) without a null
    // test. The bytes are passed as a temporary that the callback can take over and move onward.
    for (int slot = 0; slot < kDirectoryEntries; ++slot)
        if (slotInfo(slot)) f(slot, encodedTable(p, slot));
}

std::string tableName(int slot) {
    const SlotInfo* info = slotInfo(slot);
    return info ? info->tableName : "slot " + std::to_string(slot);
}

// Sets usTimes (and, for a byte block, checks usLen) for a table of the given bytes.
bool setCount(int slot, std::size_t bytes, _DIRECTORY& entry, std::vector<TaskFileProblem>& problems) {
    // The slot must be a used one, because info is dereferenced untested; the callers get their
    // slots from forEachEncodedTable, which ensures this.
    const SlotInfo* info = slotInfo(slot);
    std::size_t times;
    if (info->kind == SlotKind::Records) {
        // Fixed records are counted by the record type's own size; usLen plays no part and stays
        // as it is, matching how slotExtent measures such a table.
        times = bytes / info->recordSize;
    } else if (bytes == 0) {
        // Blocks of 0 bytes hold nothing whatever their count; keep the count as it stands.
        times = entry.usLen == 0 ? entry.usTimes : 0;
    } else if (entry.usLen == 0 || bytes % entry.usLen != 0) {
        // With usLen 4, a block of 10 bytes is refused while 12 bytes pass and count as 3. On
        // refusal usTimes keeps its former value.
        problems.push_back({info->tableName, -1,
                            "its " + std::to_string(bytes) + " bytes are no whole number of blocks of " +
                                std::to_string(entry.usLen) + " bytes (usLen)"});
        return false;
    } else {
        times = bytes / entry.usLen;
    }
    // usTimes has 16 bits: 65535 still fits, while 65536 would be cut to 0 by the cast below and
    // make the table vanish from the file.
    if (times > 0xFFFF) {
        problems.push_back({info->tableName, -1,
                            std::to_string(times) + " records are more than a directory entry can count"});
        return false;
    }
    entry.usTimes = static_cast<std::uint16_t>(times);
    return true;
}

}  // namespace

// ---- Records ----

void decodeRecord(const std::uint8_t* in, _ZepVersion& out) {
    Reader io(in);
    io(out.cVer1)(out.cVer2)(out.cVer3);
}
void decodeRecord(const std::uint8_t* in, _DIRECTORY& out) {
    // The base is signed, which is why a negative one can turn up and is tested for when the image
    // is split.
    Reader io(in);
    io(out.usBase)(out.usLen)(out.usTimes);
}
void decodeRecord(const std::uint8_t* in, _ZepPoint& out) {
    Reader io(in);
    io(out);
}
void decodeRecord(const std::uint8_t* in, _GnrlStruct& out) {
    // This and the following overloads only bind a cursor at the start of the record to that
    // record's field list; layout changes belong in the list, not here.
    Reader io(in);
    ioGnrl(io, out);
}
void decodeRecord(const std::uint8_t* in, _PrinterStruct& out) {
    Reader io(in);
    ioPrinter(io, out);
}
void decodeRecord(const std::uint8_t* in, _FilStruct& out) {
    Reader io(in);
    ioFil(io, out);
}
void decodeRecord(const std::uint8_t* in, _FldStruct& out) {
    Reader io(in);
    ioFld(io, out);
}
void decodeRecord(const std::uint8_t* in, _WindowStruct& out) {
    Reader io(in);
    ioWindow(io, out);
}
void decodeRecord(const std::uint8_t* in, _WindowFields& out) {
    Reader io(in);
    ioWindowFields(io, out);
}
void decodeRecord(const std::uint8_t* in, _COMMANDSCTL& out) {
    Reader io(in);
    ioCommand(io, out);
}
void decodeRecord(const std::uint8_t* in, _BREAKSTRUCT& out) {
    Reader io(in);
    ioBreak(io, out);
}
void decodeRecord(const std::uint8_t* in, _RANGES_STRUCTURE& out) {
    Reader io(in);
    ioRange(io, out);
}
void decodeRecord(const std::uint8_t* in, _EditWindow& out) {
    Reader io(in);
    ioEditWindow(io, out);
}
void decodeRecord(const std::uint8_t* in, _KeyStruct& out) {
    Reader io(in);
    ioKey(io, out);
}
void decodeRecord(const std::uint8_t* in, _EditOp& out) {
    Reader io(in);
    ioEditOp(io, out);
}
void decodeRecord(const std::uint8_t* in, _ExternalCommand& out) {
    Reader io(in);
    ioExtCommand(io, out);
}

void encodeRecord(const _ZepVersion& in, std::uint8_t* out) {
    Writer io(out);
    io(in.cVer1)(in.cVer2)(in.cVer3);
}
void encodeRecord(const _DIRECTORY& in, std::uint8_t* out) {
    Writer io(out);
    io(in.usBase)(in.usLen)(in.usTimes);
}
void encodeRecord(const _ZepPoint& in, std::uint8_t* out) {
    Writer io(out);
    io(in);
}
void encodeRecord(const _GnrlStruct& in, std::uint8_t* out) {
    // The record is const here, so the field list is instantiated for a const type and the Writer
    // overloads take its members by value or const reference.
    Writer io(out);
    ioGnrl(io, in);
}
void encodeRecord(const _PrinterStruct& in, std::uint8_t* out) {
    Writer io(out);
    ioPrinter(io, in);
}
void encodeRecord(const _FilStruct& in, std::uint8_t* out) {
    Writer io(out);
    ioFil(io, in);
}
void encodeRecord(const _FldStruct& in, std::uint8_t* out) {
    Writer io(out);
    ioFld(io, in);
}
void encodeRecord(const _WindowStruct& in, std::uint8_t* out) {
    Writer io(out);
    ioWindow(io, in);
}
void encodeRecord(const _WindowFields& in, std::uint8_t* out) {
    Writer io(out);
    ioWindowFields(io, in);
}
void encodeRecord(const _COMMANDSCTL& in, std::uint8_t* out) {
    Writer io(out);
    ioCommand(io, in);
}
void encodeRecord(const _BREAKSTRUCT& in, std::uint8_t* out) {
    Writer io(out);
    ioBreak(io, in);
}
void encodeRecord(const _RANGES_STRUCTURE& in, std::uint8_t* out) {
    Writer io(out);
    ioRange(io, in);
}
void encodeRecord(const _EditWindow& in, std::uint8_t* out) {
    Writer io(out);
    ioEditWindow(io, in);
}
void encodeRecord(const _KeyStruct& in, std::uint8_t* out) {
    Writer io(out);
    ioKey(io, in);
}
void encodeRecord(const _EditOp& in, std::uint8_t* out) {
    Writer io(out);
    ioEditOp(io, in);
}
void encodeRecord(const _ExternalCommand& in, std::uint8_t* out) {
    Writer io(out);
    ioExtCommand(io, in);
}

// ---- Problems ----

std::string formatProblem(const TaskFileProblem& problem) {
    std::string text = problem.table;
    // A record of -1 means the whole table, so the text goes straight from the table name to the
    // colon; record 0 is a real record and is printed.
    if (problem.record >= 0) text += " record " + std::to_string(problem.record);
    return text + ": " + problem.what;
}

// ---- Raw image ----

std::size_t slotExtent(int slot, const _DIRECTORY& entry) {
    const SlotInfo* info = slotInfo(slot);
    if (info == nullptr) return 0;
    // A record slot is measured by its type's size even if usLen says otherwise; a byte slot with
    // usLen 100 and usTimes 3 spans 300 bytes. Even the largest byte slot, 65535 times 65535,
    // stays below 2 to the power 32.
    const std::size_t unit = info->kind == SlotKind::Records ? info->recordSize : entry.usLen;
    return unit * entry.usTimes;
}

bool decodeTaskFileImage(const std::uint8_t* data, std::size_t size, TaskFileImage& image,
                         std::vector<TaskFileProblem>& problems) {
    // Earlier contents of the image are discarded first, so a false return leaves an empty image.
    // The problems vector, by contrast, is only appended to.
    image = TaskFileImage{};
    if (size < kHeaderSize) {
        problems.push_back({"directory", -1,
                            "the file has " + std::to_string(size) +
                                " bytes, too few for the version and the 25 directory entries (" +
                                std::to_string(kHeaderSize) + " bytes)"});
        return false;
    }
    decodeRecord(data, image.version);
    // The size test above covers the whole header, so the entries can be read without further
    // bounds checks.
    for (int slot = 0; slot < kDirectoryEntries; ++slot)
        decodeRecord(data + kVersionSize + slot * kDirectoryEntrySize, image.directory[slot]);

    // Byte ranges claimed by the header and by the used tables; the rest becomes gaps.
    std::vector<std::pair<std::size_t, std::size_t>> covered{{0, kHeaderSize}};
    for (int slot = 0; slot < kDirectoryEntries; ++slot) {
        const SlotInfo* info = slotInfo(slot);
        // The entry of an unused slot is kept in the directory, but the range it describes is not
        // claimed; bytes there that no table covers end up in gaps.
        if (info == nullptr) continue;
        const _DIRECTORY& entry = image.directory[slot];
        const std::size_t extent = slotExtent(slot, entry);
        // A table of no bytes claims nothing, so its base is not examined and may hold any value.
        if (extent == 0) continue;
        // This must precede the conversion to size_t, which would turn a negative base into a huge
        // positive one.
        if (entry.usBase < 0) {
            problems.push_back(
                {info->tableName, -1,
                 "the directory places the table at the negative offset " + std::to_string(entry.usBase)});
            continue;
        }
        const std::size_t base = static_cast<std::size_t>(entry.usBase);
        // The subtraction form avoids an overflow of base + extent, and testing base first keeps
        // size - base from wrapping. In a file of 1000 bytes a table at 900 passes with 100 bytes
        // and fails with 101.
        if (base > size || extent > size - base) {
            problems.push_back({info->tableName, -1,
                                "the table (" + std::to_string(entry.usTimes) + " records, bytes " +
                                    std::to_string(base) + ".." + std::to_string(base + extent) +
                                    ") lies past the end of the file (" + std::to_string(size) + " bytes)"});
            // The refused table is left out of the covered ranges, so whatever part of it lies
            // inside the file is still preserved through the gaps.
            continue;
        }
        // Tables may overlap one another or the header; each one then gets its own copy of the
        // shared bytes.
        image.slotBytes[slot].assign(data + base, data + base + extent);
        covered.emplace_back(base, base + extent);
    }
    // Sorting by start lets the sweep below find the gaps in one pass; the slots need not lie in
    // the file in slot order.
    std::sort(covered.begin(), covered.end());
    std::size_t next = 0;  // first byte not yet covered or given to a gap
    for (const auto& [begin, end] : covered) {
        if (begin > next) image.gaps.push_back({next, std::vector<std::uint8_t>(data + next, data + begin)});
        // Taking the maximum keeps a nested range from moving the mark back. For ranges 0..10,
        // 20..50 and 30..40 in 60 bytes, the gaps are 10..20 and, after the loop, 50..60.
        next = std::max(next, end);
    }
    if (next < size) image.gaps.push_back({next, std::vector<std::uint8_t>(data + next, data + size)});
    // True means only that the header could be read; tables that were refused show up solely in
    // problems, so callers have to look there too.
    return true;
}

std::vector<std::uint8_t> encodeTaskFileImage(const TaskFileImage& image) {
    // The file must reach the end of the furthest table or gap, and it is at least a header long
    // even when both are absent.
    std::size_t size = kHeaderSize;
    for (int slot = 0; slot < kDirectoryEntries; ++slot)
        if (!image.slotBytes[slot].empty() && image.directory[slot].usBase >= 0)
            size = std::max(
                size, static_cast<std::size_t>(image.directory[slot].usBase) + image.slotBytes[slot].size());
    for (const TaskFileGap& gap : image.gaps) size = std::max(size, gap.offset + gap.bytes.size());

    // Bytes that no header field, table or gap supplies come out as zero.
    std::vector<std::uint8_t> file(size, 0);
    encodeRecord(image.version, file.data());
    for (int slot = 0; slot < kDirectoryEntries; ++slot)
        encodeRecord(image.directory[slot], file.data() + kVersionSize + slot * kDirectoryEntrySize);
    // Tables are copied in slot order and gaps after them, so where ranges overlap the later copy
    // stays. In an image straight from decoding the overlapping copies hold equal bytes, and the
    // order makes no difference.
    for (int slot = 0; slot < kDirectoryEntries; ++slot)
        if (!image.slotBytes[slot].empty() && image.directory[slot].usBase >= 0)
            std::copy(image.slotBytes[slot].begin(), image.slotBytes[slot].end(),
                      file.begin() + image.directory[slot].usBase);
    for (const TaskFileGap& gap : image.gaps)
        std::copy(gap.bytes.begin(), gap.bytes.end(), file.begin() + gap.offset);
    return file;
}

// ---- Typed program ----

void decodeTaskProgram(const TaskFileImage& image, TaskProgram& p) {
    // Starting from an empty program clears tables left by an earlier decode.
    p = TaskProgram{};
    p.version = image.version;
    std::copy(std::begin(image.directory), std::end(image.directory), std::begin(p.directory));
// Expands to one decodeTable call per listed slot. A table refused while the image was split has
// empty slot bytes and so becomes an empty table here.
#define ZEPHON_SLOT_DECODE(slot, kind, type, member, global) decodeTable(image.slotBytes[slot], p.member);
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_DECODE)
#undef ZEPHON_SLOT_DECODE
}

bool encodeTaskProgram(const TaskProgram& program, TaskFileImage& image,
                       std::vector<TaskFileProblem>& problems) {
    bool ok = true;
    // Works on the image's own directory, not the program's, so the usLen that divides a byte
    // block is the one already in the image. A table that fails keeps its old bytes and count
    // while the others are still replaced; after a false return the image is thus a mixture of old
    // and new tables.
    forEachEncodedTable(program, [&](int slot, std::vector<std::uint8_t> bytes) {
        if (!setCount(slot, bytes.size(), image.directory[slot], problems)) {
            ok = false;
            return;
        }
        // The move comes after setCount has used the size, as a moved-from vector no longer gives
        // it reliably.
        image.slotBytes[slot] = std::move(bytes);
    });
    return ok;
}

bool layoutTaskFileImage(const TaskProgram& program, TaskFileImage& image,
                         std::vector<TaskFileProblem>& problems) {
    image = TaskFileImage{};
    image.version = program.version;
    // The program's directory is copied for its usLen values and the entries of unused slots;
    // placed tables get new bases below.
    std::copy(std::begin(program.directory), std::end(program.directory), std::begin(image.directory));
    bool ok = true;
    std::size_t offset = kHeaderSize;
    forEachEncodedTable(program, [&](int slot, std::vector<std::uint8_t> bytes) {
        _DIRECTORY& entry = image.directory[slot];
        const SlotInfo* info = slotInfo(slot);
        if (info->kind == SlotKind::Bytes) {
            // The layout stores a byte slot as a single block, whose length must fit the 16 bits
            // of usLen, so 65535 bytes is the limit.
            if (bytes.size() > 0xFFFF) {
                problems.push_back(
                    {tableName(slot), -1,
                     std::to_string(bytes.size()) + " bytes are more than one block can hold"});
                ok = false;
                return;
            }
            // Set before setCount, which divides by it: a block of 300 bytes gets usLen 300 and
            // therefore usTimes 1.
            entry.usLen = static_cast<std::uint16_t>(bytes.size());
        } else if (entry.usLen == 0) {
            // Only a missing length is filled in; a nonzero usLen from the program is kept as it
            // stands.
            entry.usLen = static_cast<std::uint16_t>(info->recordSize);
        }
        if (!setCount(slot, bytes.size(), entry, problems)) {
            ok = false;
            return;
        }
        // The start of the table must fit the signed 32-bit usBase, so this is tested before the
        // cast, which could otherwise produce a negative base.
        if (offset > 0x7FFFFFFF) {
            problems.push_back({tableName(slot), -1, "the file grows past 2 GB"});
            ok = false;
            return;
        }
        entry.usBase = static_cast<std::int32_t>(offset);
        // Advances before the bytes are moved away, while their size is still known. After tables
        // of 100 and 40 bytes the next one starts 140 bytes behind the first. A table that failed
        // above returns before this point and leaves no hole.
        offset += bytes.size();
        image.slotBytes[slot] = std::move(bytes);
    });
    return ok;
}

}  // namespace task
