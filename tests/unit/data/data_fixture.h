// Task programs with data files for the data-layer tests: built with the task codec, loaded with
// the loader, over a scratch directory mapped as drive C.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/direct_files.h"
#include "data/file_commands.h"
#include "data/isam_dispatch.h"
#include "data/keyed_layer.h"
#include "interp/interp_services.h"
#include "isam/file_tools.h"
#include "pm/os/beep.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/little_endian.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "unit/pm/os/os_test_support.h"
#include "values/value_conversions.h"

namespace data_test {

inline constexpr std::int16_t kFlag = 7;  // the result flag every test command writes

inline task::_COMMANDSCTL command(std::int16_t op, std::int16_t p1 = -1, std::int16_t p2 = -1,
                                  std::int16_t p3 = -1) {
    task::_COMMANDSCTL c;
    c.sCmdOpCode = op;
    c.sParam1 = p1;
    c.sParam2 = p2;
    c.sParam3 = p3;
    c.GotoMtg = kFlag;
    return c;
}

// A program under construction: files with their fields laid out one after another in the pool
// (each file's fields are its record buffer), key records, loose fields.
class DataTask {
  public:
    DataTask() {
        p_.version = {'1', '0', '2'};
        task::_GnrlStruct g;
        std::memcpy(g.cTskName, "MAIN", 4);
        g.sMainLabel = 0;
        p_.general.push_back(g);
        p_.commands.push_back(task::_COMMANDSCTL{});
        p_.commands.back().sCmdOpCode = 43;
        p_.files.emplace_back();  // unit 0 is left empty
        p_.files.back().cDicType = ' ';
    }

    // Starts a file; its fields follow until the next file() or loose().
    int file(char organization, const std::string& name, char handle = 'N', std::uint16_t records = 0) {
        task::_FilStruct f;
        f.cDicType = static_cast<char>('A' + p_.files.size());
        std::memset(f.cFile, ' ', sizeof f.cFile);
        std::memcpy(f.cFile, name.data(), name.size());
        f.cHandle = handle;
        f.cOrganization = organization;
        f.usNoOfRecords = records;
        f.usBufferAddres = static_cast<std::uint16_t>(p_.varPool.size());
        p_.files.push_back(f);
        current_ = static_cast<int>(p_.files.size() - 1);
        return current_;
    }
    // A field of the current file (or a loose one after loose()).
    short field(char type, std::uint16_t length = 0) {
        if (length == 0) length = static_cast<std::uint16_t>(values::storedWidth(type));
        task::_FldStruct f;
        f.cDictType = current_ >= 0 ? p_.files[static_cast<std::size_t>(current_)].cDicType : '#';
        f.Format.cType = type;
        f.Format.cSubType = '0';
        f.Format.sLength = length;
        f.lBufPtr = static_cast<std::int32_t>(p_.varPool.size());
        f.sLength = length;
        p_.varPool.resize(p_.varPool.size() + length, type == 'X' ? ' ' : 0);
        p_.fields.push_back(f);
        if (current_ >= 0) p_.files[static_cast<std::size_t>(current_)].usRecordLength += length;
        return static_cast<short>(p_.fields.size() - 1);
    }
    void loose() { current_ = -1; }
    // A key record; returns its index (what a command's sParam1 names).
    short key(int unit, std::int16_t number, std::initializer_list<short> fields) {
        task::_KeyStruct k;
        k.sUnitNum = static_cast<std::int16_t>(unit);
        k.sKeyNum = number;
        int i = 0;
        for (short f : fields) k.sKeySegments[i++] = f;
        p_.keys.push_back(k);
        return static_cast<short>(p_.keys.size() - 1);
    }
    void external(const char* name) {
        task::_ExternalCommand e;
        e.cIDType = 'E';
        std::memset(e.acName, ' ', sizeof e.acName);
        std::memcpy(e.acName, name, std::strlen(name));
        p_.extCommands.push_back(e);
    }
    task::TaskProgram& program() { return p_; }

    // The task file of the program (empty when it cannot be laid out).
    std::vector<std::uint8_t> encode() {
        loose();
        if (!padded_) p_.varPool.resize(p_.varPool.size() + 16, 0);
        padded_ = true;
        task::TaskFileImage image;
        std::vector<task::TaskFileProblem> problems;
        if (!task::layoutTaskFileImage(p_, image, problems)) return {};
        return task::encodeTaskFileImage(image);
    }
    // Loads the program; false (with the loader's message) when it does not load.
    bool load() {
        const std::vector<std::uint8_t> bytes = encode();
        if (bytes.empty()) return false;
        const short r = task::sVirLoadImage(bytes.data(), bytes.size(), "data test");
        EXPECT_EQ(r, 0) << task::sVirLoadMessage();
        return r == 0;
    }

  private:
    task::TaskProgram p_;
    int current_ = -1;
    bool padded_ = false;
};

// Field access in the loaded pool.
inline void setText(short field, const std::string& text) {
    const task::_FldStruct& f = task::pFldStruct[field];
    std::uint8_t* at = task::pVarPool + task::fieldOffset(f);
    std::memset(at, ' ', f.sLength);
    std::memcpy(at, text.data(), text.size() < f.sLength ? text.size() : f.sLength);
}
inline std::string text(short field) {
    const task::_FldStruct& f = task::pFldStruct[field];
    return std::string(reinterpret_cast<const char*>(task::pVarPool + task::fieldOffset(f)), f.sLength);
}
inline void setNumber(short field, double v) {
    const std::uint8_t* stored = values::TransDoubleToOut(static_cast<std::uint16_t>(field), v);
    std::memcpy(task::pVarPool + task::fieldOffset(task::pFldStruct[field]), stored,
                task::pFldStruct[field].sLength);
}
inline double number(short field) {
    return values::TransInpToDouble(static_cast<std::uint16_t>(field));
}
inline std::vector<std::uint8_t> recordBytes(int unit) {
    const task::_FilStruct& f = task::pFilStruct[unit];
    return std::vector<std::uint8_t>(task::pVarPool + f.usBufferAddres,
                                     task::pVarPool + f.usBufferAddres + f.usRecordLength);
}

// Runs a file command; returns the flag it left.
inline std::int16_t run(const task::_COMMANDSCTL& c) {
    task::Metagim[kFlag] = 99;
    data::ExecFil(c, pm::HWND{});
    return task::Metagim[kFlag];
}

// Boxes shown while the fixture lives.
struct Box {
    std::string text, caption;
};

// Scratch drive, empty search path, recorded boxes and tones; everything closed and wiped after.
class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPath_ = task::Zepenviron.fPath;
        task::Zepenviron.fPath.clear();
        data::resetDispatcher();
        pm::clearRecordedBeeps();
        interp::resetRunServices();
        interp::runServices().messageBox = [this](pm::HWND, const std::string& t, const std::string& c,
                                                  pm::ULONG) {
            boxes_.push_back({t, c});
            return pm::ULONG{1};
        };
    }
    void TearDown() override {
        if (task::pFilStruct) data::closeTaskFiles(pm::HWND{});
        task::sVirWipe();
        interp::resetRunServices();
        task::Zepenviron.fPath = savedPath_;
        EXPECT_EQ(data::openFileCount(), 0u) << "a test left a record file open";
    }
    // A keyed file laid out for the loaded task's unit.
    void createKeyed(int unit, const std::string& name) {
        data::KeyedFileDescription d;
        std::string error;
        ASSERT_TRUE(data::BuildFileLists(unit, d, error)) << error;
        ASSERT_EQ(isam::createFile((c_.root() / name).string(), d.layout, error), 0) << error;
    }

    pm::testing::ScratchDrive c_;
    std::vector<Box> boxes_;
    std::string savedPath_;
};

}  // namespace data_test
