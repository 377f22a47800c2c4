// Shows how each kind of field keeps, computes and shows its value: for a sample field table,
// every field's stored bytes, its working value, its display text and what that text stores back;
// then what happens to input that does not fit.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "task/field_storage.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/message_request.h"
#include "values/value_conversions.h"

namespace {

// Builds a small field table and variable pool, points the global task tables at them and sends
// the samples through the conversions. A number goes in through TransDoubleToOut and VsHighPut,
// its stored bytes are read straight from the pool, TransField makes the display text, and
// TransText2Num turns that text into bytes in a separate buffer, so the pool keeps the original.
// The second part then types texts into chosen fields through TransField, which does change the
// pool. The globals are cleared before the vectors behind them go away.
struct Sample {
    const char* name;
    char type;
    char subType;
    std::uint16_t width;
    double value;      // the working value given to the field
    const char* text;  // for text fields: their stored text
};

// A sample's position is its field number. The second part of main uses 1, 6, 10 and 11 for
// QUANTITY, INVOICED, ARRIVAL and SLOT, so inserting or moving rows means changing those numbers.
const Sample kSamples[] = {
    {"SMALL", 'B', ' ', 4, -17, nullptr},         {"QUANTITY", 'I', ' ', 6, -5, nullptr},
    {"CUSTNO", 'L', ' ', 11, 123456789, nullptr}, {"RATE", 'R', '2', 10, 2718.25, nullptr},
    {"PRICE", 'F', '2', 10, 3.14159, nullptr},    {"AMOUNT", 'M', '2', 12, 1999.995, nullptr},
    {"INVOICED", 'D', 'D', 10, 730544, nullptr},  {"SHIPPED", 'D', 'A', 10, 739311, nullptr},
    {"PERIOD", 'D', 'D', 7, 727609, nullptr},     {"NOTDATED", 'D', 'D', 10, 0, nullptr},
    {"ARRIVAL", 'T', ' ', 8, 45296, nullptr},     {"SLOT", 'T', ' ', 5, 3600, nullptr},
    {"NAME", 'X', ' ', 16, 0, "GREEN & CO"},      {"HEBNAME", 'X', 'H', 8, 0, "\x99\x8B\x85\x8C"},
};

// Two digits per byte with a blank between them: the bytes 10 and 255 give 0A FF, and no bytes
// give an empty string.
std::string hex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
        s += b;
    }
    return s;
}

// Bytes outside printable ASCII as \xHH, so that Hebrew text and zero bytes show plainly.
std::string printable(const char* text, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast, a byte such as 0x99 would be negative where char is signed, and would
        // print as FFFFFF99.
        const auto c = static_cast<unsigned char>(text[i]);
        // The quote and the backslash are escaped too, since the result is shown between quotes
        // and uses the backslash itself.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        }
    }
    return s;
}

}  // namespace

int main() {
    std::vector<task::_FldStruct> fields;
    std::size_t offset = 0;
    for (const Sample& s : kSamples) {
        task::_FldStruct f;
        std::memcpy(f.cDescription, s.name, std::strlen(s.name));
        f.Format.cType = s.type;
        f.Format.cSubType = s.subType;
        f.Format.sLength = s.width;
        // Text fields store as many bytes as they show; for the other types the size follows from
        // the type.
        f.sLength = static_cast<std::uint16_t>(s.type == 'X' ? s.width : values::storedWidth(s.type));
        f.lBufPtr = static_cast<std::int32_t>(offset);
        offset += f.sLength;
        fields.push_back(f);
    }
    // Blanks, so that text shorter than its field is padded: GREEN & CO fills 10 of its 16 bytes.
    std::vector<std::uint8_t> pool(offset, ' ');
    // From here on the two vectors must not grow, or these pointers would be left behind.
    task::pFldStruct = fields.data();
    task::Directory[task::SLOT_FIELDS].usTimes = static_cast<std::uint16_t>(fields.size());
    task::pVarPool = pool.data();
    task::ulVarPoolSize = pool.size();

    // Installed before the first conversion, so that a message raised by one is printed among the
    // results.
    values::setMessageHandler([](const values::MessageRequest& r) {
        std::printf("    -> message box %d \"Illegal calculation\"\n", r.sMessage);
    });

    std::printf("%-3s %-9s %-4s %5s  %14s  %s\n", "#", "field", "type", "width", "working value",
                "display text / stored bytes / what the text stores back");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Sample& s = kSamples[i];
        const task::_FldStruct& f = fields[i];
        const short field = static_cast<short>(i);
        if (s.type == 'X') {
            // Text has no working value, so its bytes go straight to the field's place in the
            // pool.
            std::memcpy(pool.data() + f.lBufPtr, s.text, std::strlen(s.text));
        } else {
            task::VsHighPut(field, values::TransDoubleToOut(static_cast<std::uint16_t>(i), s.value));
        }
        const std::string stored = hex(pool.data() + f.lBufPtr, f.sLength);
        char working[32] = "-";
        if (s.type != 'X')
            std::snprintf(working, sizeof working, "%.10g",
                          values::TransInpToDouble(static_cast<std::uint16_t>(i)));

        std::vector<char> text(values::displayTextCapacity(f.Format), '\0');
        values::TransField(text.data(), field, values::TRANS_FIELD_TO_TEXT, text.size());
        // Cuts the text at the field's width, in case the converted text runs longer.
        const std::string shown =
            "\"" + printable(text.data(), std::min<std::size_t>(std::strlen(text.data()), f.Format.sLength)) +
            "\"";

        // Room for at least eight bytes, even when the field stores fewer.
        std::vector<std::uint8_t> back(std::max<std::size_t>(f.sLength, 8), 0);
        const short result = values::TransText2Num(text.data(), back.data(), f.Format, text.size());
        // Zero means the text was accepted; otherwise the buffer is not shown.
        const std::string again = result == 0 ? hex(back.data(), f.sLength) : "rejected";
        std::printf("%-3zu %-9s %c%c   %5u  %14s  %s\n", i, s.name, s.type, s.subType, s.width, working,
                    shown.c_str());
        std::printf("%38s  stored %s\n%38s  back   %s\n", "", stored.c_str(), "", again.c_str());
    }

    std::printf("\nInput that does not fit:\n");
    std::printf("  40000 computed into QUANTITY (I, width 6):\n");
    // 40000 is above 32767, the largest signed 16-bit number. Reading the field back shows what
    // was kept.
    task::VsHighPut(1, values::TransDoubleToOut(1, 40000));
    std::printf("    stored %.0f\n", values::TransInpToDouble(1));
    struct Typed {
        short field;
        const char* text;
    };
    for (const Typed& t : {Typed{1, "40000"}, Typed{1, "abc"}, Typed{6, "29/02/1900"}, Typed{6, "31-12-1999"},
                           Typed{6, "1 /12/1999"}, Typed{10, "24:00:00"}, Typed{11, "23:60"}}) {
        char text[32];
        // A writable copy, because the buffer TransField takes is also the one it writes to in the
        // other direction.
        std::snprintf(text, sizeof text, "%s", t.text);
        const short result = values::TransField(text, t.field, values::TRANS_TEXT_TO_FIELD, sizeof text);
        char shown[400];
        // Reads the field again after a rejection as well, so the line shows what the field holds
        // at that point.
        values::TransField(shown, t.field, values::TRANS_FIELD_TO_TEXT, sizeof shown);
        // The quotes are added before padding, so that the columns line up with them included.
        std::printf("  typed %-12s into %-9s %s; the field shows \"%s\"\n",
                    ("\"" + std::string(t.text) + "\"").c_str(), kSamples[t.field].name,
                    result == 0 ? "accepted" : "rejected", shown);
    }

    task::pFldStruct = nullptr;
    task::pVarPool = nullptr;
    task::Directory[task::SLOT_FIELDS].usTimes = 0;
    return 0;
}
