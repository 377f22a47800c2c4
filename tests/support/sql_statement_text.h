// Compiled SQL statements for tests, written in a short notation:
//
//   Q SELECT C2 W:NAME , W:PRICE INTO A5 A6 FROM T1 WHERE W:CODE = V4 E
//
// The first word is the server letter; keyword words stand for K items (the few below), T<id>
// a table, F<id>:COL a qualified column, W:COL a column, I<text> literal text (up to the closing
// '>'), V<n> L<n> A<n> host variables and targets (field numbers), C<n> the column count, E the end.
// Byte 0 of each statement is unused (0).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqltest {

inline void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

inline std::vector<std::uint8_t> compileStatement(const std::string& notation) {
    static const std::map<std::string, int> kWords = {
        {"SELECT", 1},    {"FROM", 2},   {"WHERE", 3},   {"INSERT", 4},  {"DELETE", 5},  {"UPDATE", 6},
        {"ORDER", 8},     {"SET", 9},    {"VALUES", 10}, {"CREATE", 12}, {"BY", 28},     {"INTO", 29},
        {"AND", 31},      {"OR", 32},    {">", 41},      {"<", 42},      {"=", 46},      {"LIKE", 48},
        {"*", 51},        {",", 52},     {"(", 53},      {")", 54},      {"EXISTS", 71}, {"COMMIT", 81},
        {"ROLLBACK", 82}, {"CLOSE", 99}, {"COUNT", 110}};
    std::vector<std::uint8_t> out = {0};
    std::size_t i = 0;
    auto word = [&] {
        while (i < notation.size() && notation[i] == ' ') ++i;
        std::size_t end = i;
        if (notation.compare(i, 2, "I<") == 0) {
            end = notation.find('>', i);
            if (end == std::string::npos) throw std::invalid_argument("I< without >");
            ++end;
        } else {
            while (end < notation.size() && notation[end] != ' ') ++end;
        }
        std::string w = notation.substr(i, end - i);
        i = end;
        return w;
    };
    const std::string server = word();
    out.push_back(static_cast<std::uint8_t>(server.at(0)));
    for (std::string w = word(); !w.empty(); w = word()) {
        if (const auto it = kWords.find(w); it != kWords.end()) {
            out.push_back('K');
            put16(out, it->second);
        } else if (w == "E" || w == "S") {
            out.push_back(static_cast<std::uint8_t>(w[0]));
        } else if (w[0] == 'I' && w.size() > 1 && w[1] == '<') {
            const std::string text = w.substr(2, w.size() - 3);
            out.push_back('I');
            put16(out, static_cast<int>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
        } else if (w[0] == 'T' && w.size() == 2) {
            out.push_back('T');
            out.push_back(static_cast<std::uint8_t>(w[1]));
        } else if ((w[0] == 'F' || w[0] == 'W') && w.find(':') != std::string::npos) {
            const std::size_t colon = w.find(':');
            const std::string column = w.substr(colon + 1);
            out.push_back(static_cast<std::uint8_t>(w[0]));
            put16(out, static_cast<int>(column.size()));
            out.push_back(w[0] == 'F' ? static_cast<std::uint8_t>(w[1]) : ' ');
            out.insert(out.end(), column.begin(), column.end());
        } else if (std::string("VLAC").find(w[0]) != std::string::npos && w.size() > 1) {
            out.push_back(static_cast<std::uint8_t>(w[0]));
            put16(out, std::stoi(w.substr(1)));
        } else if (w[0] == 'K' && w.size() > 1) {
            out.push_back('K');
            put16(out, std::stoi(w.substr(1)));
        } else if (w[0] == '?' && w.size() == 2) {  // a raw item letter, for faults
            out.push_back(static_cast<std::uint8_t>(w[1]));
        } else {
            throw std::invalid_argument("unknown word " + w);
        }
    }
    return out;
}

// Several statements one after another, with the offset of each.
struct SqlText {
    std::vector<std::uint8_t> bytes;
    std::vector<int> offsets;
    explicit SqlText(const std::vector<std::string>& statements) {
        for (const std::string& s : statements) {
            offsets.push_back(static_cast<int>(bytes.size()));
            const std::vector<std::uint8_t> b = compileStatement(s);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
    }
    // The task-text statement that holds these bytes: sql "..." with \xHH escapes.
    std::string taskText() const {
        std::string s = "sql \"";
        for (std::uint8_t b : bytes) {
            if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
                s += static_cast<char>(b);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                s += hex;
            }
        }
        return s + "\"\n";
    }
};

}  // namespace sqltest
