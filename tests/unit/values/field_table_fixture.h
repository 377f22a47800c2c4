// A field table and variable pool installed as the loaded program for one test, and removed after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "task/task_loader.h"
#include "task/task_tables.h"

namespace values::fixture {

class FieldTable : public ::testing::Test {
  protected:
    // Adds a field of type/subtype with display width `width` and stored length `stored` (the type's
    // width by default) at the next free place of the pool; returns its field number.
    short addField(char type, char subType, std::uint16_t width, std::uint16_t stored = 0,
                   std::uint16_t repFactor = 0) {
        task::_FldStruct f;
        f.Format.cType = type;
        f.Format.cSubType = subType;
        f.Format.sLength = width;
        f.sLength = stored != 0 ? stored : width;
        f.sRepFactor = repFactor;
        f.lBufPtr = static_cast<std::int32_t>(next_);
        next_ += repFactor >= 2 ? 4 + std::size_t{repFactor} * f.sLength : f.sLength;
        fields_.push_back(f);
        install();
        return static_cast<short>(fields_.size() - 1);
    }

    std::uint8_t* storage(short field) { return task::pVarPool + fields_[field].lBufPtr; }

    void TearDown() override { task::sVirWipe(); }

  private:
    // Installs the fields so far; what the test wrote into the pool stays.
    void install() {
        if (task::pVarPool && task::ulVarPoolSize == pool_.size())
            std::memcpy(pool_.data(), task::pVarPool, pool_.size());
        task::TaskProgram program;
        program.fields = fields_;
        program.varPool = pool_;
        task::installProgram(std::move(program));
    }

    std::vector<task::_FldStruct> fields_ = std::vector<task::_FldStruct>();
    std::vector<std::uint8_t> pool_ = std::vector<std::uint8_t>(4096, 0);
    std::size_t next_ = 0;
};

}  // namespace values::fixture
