/*
 * Runs the vector commands against a small variable pool and checks three results: the element
 * bytes, the current index and the flag. The fixture builds and installs the pool, then makes a
 * command naming slot 7 the running one, and the tests read the flag back from that slot. Most
 * tests write a vector straight into the pool, call one command and compare. Operands are field
 * handles rather than values, so a count or an index must be stored in its field before the call,
 * and -1 means the operand is absent.
 */
#include "interp/vector_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "task_fixture.h"

namespace {

using interp::VAdd;
using interp::VDelete;
using interp::VFind;
using interp::VSetInx;
using interp::VSort;
using interp::VUpd;
using interp_test::TaskBuilder;

// One-letter text elements make a vector readable as a string: "ABC" with current 1 is [A, B, C] at B.
void setVector(short f, const std::string& letters, int current) {
    // The letters go in with no capacity check, so a caller must keep them within the field: six
    // for vec, five for small.
    const task::_FldStruct& fld = task::pFldStruct[f];
    for (std::size_t i = 0; i < letters.size(); ++i)
        task::pVarPool[task::vectorElementOffset(fld, i)] = static_cast<unsigned char>(letters[i]);
    task::setVectorCount(f, static_cast<std::uint16_t>(letters.size()));
    task::setVectorCurrent(f, static_cast<std::uint16_t>(current));
}

// Reads just the first vectorCount elements, so bytes left behind by a delete don't show: after
// "delete to the end" the result is "A", whatever follows it in the pool.
std::string elements(short f) {
    std::string s;
    for (int i = 0; i < task::vectorCount(f); ++i)
        s += static_cast<char>(
            task::pVarPool[task::vectorElementOffset(task::pFldStruct[f], static_cast<std::size_t>(i))]);
    return s;
}

// Fields and commands are added to the builder first and installed afterwards, and the flag
// command becomes the running one last. The handles are assigned in SetUp, so table rows must read
// them through the fixture when they run.
class VectorCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vec = b.field('X', 1, 6);
        small = b.field('X', 1, 5);
        value = b.text("X", 1);
        key = b.text("K", 1);
        longKey = b.text("K", 2);
        count = b.num('I', 0);
        index = b.num('I', 0);
        nums = b.field('I', 2, 10);
        // The 7 given here must match the slot that flag() reads and that the table test presets.
        flagCmd = b.cmd(interp_test::command(110, -1, -1, -1, /*GotoMtg*/ 7));
        b.install();
        interp_test::asRunning(flagCmd);
    }
    // The call names no builder, so it also serves the test that installs a second one.
    void TearDown() override { TaskBuilder::uninstall(); }

  public:
    short flag() const { return task::Metagim[7]; }

    // These members are public because the table's lambdas reach them through a VectorCommands
    // reference, and a test class derived from the fixture may not use protected members that way.
    TaskBuilder b;
    short vec = 0, small = 0, value = 0, key = 0, longKey = 0, count = 0, index = 0, nums = 0, flagCmd = 0;
};

// One row: the vector before, the command to run, and the vector, current index and flag expected
// after it.
struct VectorCase {
    const char* what;
    std::string before;
    int current;
    std::function<void(VectorCommands&)> run;
    std::string after;
    int currentAfter;
    short flag;
};

TEST_F(VectorCommands, InsertUpdateDeleteFindMoveTheCurrentPosition) {
    const VectorCase cases[] = {
        {"add 2 after current", "ABC", 1,
         [](auto& t) {
             // A positive count inserts after the current element and moves to the last copy: from
             // 1, two copies land at 2 and 3, so current becomes 3.
             TaskBuilder::setNum(t.count, 2);
             VAdd(t.value, t.count, t.vec);
         },
         "ABXXC", 3, 0},
        {"add 2 before current", "ABC", 1,
         [](auto& t) {
             // A negative count inserts before the current element and stays on the first copy:
             // the two copies take 1 and 2, B moves to 3, and current remains 1.
             TaskBuilder::setNum(t.count, -2);
             VAdd(t.value, t.count, t.vec);
         },
         "AXXBC", 1, 0},
        {"add to empty, any sign", "", 0,
         [](auto& t) {
             TaskBuilder::setNum(t.count, -3);
             VAdd(t.value, t.count, t.vec);
         },
         "XXX", 0, 0},
        {"add default one copy", "AB", 0, [](auto& t) { VAdd(t.value, -1, t.vec); }, "AXB", 1, 0},
        {"add to full", "ABCDEF", 2, [](auto& t) { VAdd(t.value, -1, t.vec); }, "ABCDEF", 2, 1},
        {"add 5 with 2 free", "ABCD", 3,
         [](auto& t) {
             // The capacity is 6 and four are used, so only two of the five copies fit. Current
             // ends on the last one, 5, and flag 1 reports the shortfall.
             TaskBuilder::setNum(t.count, 5);
             VAdd(t.value, t.count, t.vec);
         },
         "ABCDXX", 5, 1},
        {"add 0 copies", "AB", 0,
         [](auto& t) {
             TaskBuilder::setNum(t.count, 0);
             VAdd(t.value, t.count, t.vec);
         },
         "AB", 0, 0},
        {"add past-end current", "AB", 2, [](auto& t) { VAdd(t.value, -1, t.vec); }, "AB", 2, -1},
        {"update 3 of 4 from 2", "ABCD", 2,
         [](auto& t) {
             // From index 2 only C and D remain, so two elements are rewritten, current stops at 3
             // and the flag is 1.
             TaskBuilder::setNum(t.count, 3);
             VUpd(t.value, t.count, t.vec);
         },
         "ABXX", 3, 1},
        {"update empty", "", 0, [](auto& t) { VUpd(t.value, -1, t.vec); }, "", 0, -1},
        {"delete 2 inside", "ABCD", 1,
         [](auto& t) {
             // B and C go and D slides down to index 1, so current still names an element and
             // keeps its value.
             TaskBuilder::setNum(t.count, 2);
             VDelete(t.count, t.vec);
         },
         "AD", 1, 1},
        {"delete to the end", "ABCD", 1,
         [](auto& t) {
             // Nothing is left at index 1 once B, C and D are gone, so current falls back to A at
             // 0 and the flag is -1.
             TaskBuilder::setNum(t.count, 3);
             VDelete(t.count, t.vec);
         },
         "A", 0, -1},
        {"delete everything", "ABCD", 0,
         [](auto& t) {
             TaskBuilder::setNum(t.count, 4);
             VDelete(t.count, t.vec);
         },
         "", 0, 0},
        {"delete 0 elements", "AB", 0,
         [](auto& t) {
             TaskBuilder::setNum(t.count, 0);
             VDelete(t.count, t.vec);
         },
         "AB", 0, 1},
        {"delete from empty", "", 0, [](auto& t) { VDelete(-1, t.vec); }, "", 0, 0},
        {"find run of 2 K", "KXKK", 0,
         [](auto& t) {
             // The K at 0 is followed by X, which breaks the run. The first two adjacent K's start
             // at 2.
             TaskBuilder::setNum(t.count, 2);
             VFind(t.key, t.count, t.vec);
         },
         "KXKK", 2, 0},
        {"find from current on", "KXAK", 1, [](auto& t) { VFind(t.key, -1, t.vec); }, "KXAK", 3, 0},
        {"find missing restores current", "ABCA", 1, [](auto& t) { VFind(t.value, -1, t.vec); }, "ABCA", 1,
         1},
        {"find run longer than the rest", "KKK", 2,
         [](auto& t) {
             // Only one element remains from index 2, too few for a run of two, so current stays
             // put and the flag is 1.
             TaskBuilder::setNum(t.count, 2);
             VFind(t.key, t.count, t.vec);
         },
         "KKK", 2, 1},
        {"find length 0 searches nothing", "AB", 1,
         [](auto& t) {
             TaskBuilder::setNum(t.count, 0);
             VFind(t.key, t.count, t.vec);
         },
         "AB", 1, 0},
        {"find key of another length", "KK", 0, [](auto& t) { VFind(t.longKey, -1, t.vec); }, "KK", 0, 1},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.what);
        setVector(vec, c.before, c.current);
        // No row expects 99, so a command that leaves the flag unwritten fails the comparison.
        task::Metagim[7] = 99;
        c.run(*this);
        EXPECT_EQ(elements(vec), c.after);
        EXPECT_EQ(task::vectorCurrent(vec), c.currentAfter);
        EXPECT_EQ(flag(), c.flag);
    }
}

// An index out of range is clamped, not refused: with four elements, 4 becomes 3 with flag 1 and
// -3 becomes 0 with flag -1.
TEST_F(VectorCommands, SetIndexClampsAndReports) {
    struct Case {
        int count;
        int current;
        short newIndex;  // -1: operand absent
        int currentAfter;
        short flag;
    } cases[] = {
        {4, 0, 4, 3, 1},                      // equal to the count: the last element
        {4, 2, -3, 0, -1},                    // negative
        {4, 0, 2, 2, 0},   {0, 0, 0, 0, 1},   // empty: any index gives 0
        {0, 0, -5, 0, -1}, {3, 1, -1, 1, 0},  // only read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " index " << c.newIndex);
        setVector(vec, std::string(static_cast<std::size_t>(c.count), 'A'), c.current);
        TaskBuilder::setNum(count, c.newIndex);
        // No case expects 77, so the check below proves that the resulting index is written back,
        // even when no new one is given.
        TaskBuilder::setNum(index, 77);
        VSetInx(vec, c.newIndex == -1 ? -1 : count, index);
        EXPECT_EQ(task::vectorCurrent(vec), c.currentAfter);
        EXPECT_EQ(TaskBuilder::getNum(index), c.currentAfter);
        EXPECT_EQ(flag(), c.flag);
    }
}

TEST_F(VectorCommands, SortOrdersNumbersBothWaysAndRefusesAnEmptyVector) {
    // setNum writes to the vector's current element, so each step first raises the count to take
    // in the new element and then moves current onto it. Current is left on the last element.
    auto fill = [&](std::initializer_list<int> values) {
        task::setVectorCount(nums, 0);
        int i = 0;
        for (int v : values) {
            task::setVectorCount(nums, static_cast<std::uint16_t>(i + 1));
            task::setVectorCurrent(nums, static_cast<std::uint16_t>(i++));
            TaskBuilder::setNum(nums, v);
        }
    };
    // Moves current along the whole vector, so any check of current after a sort has to come
    // before this call.
    auto read = [&] {
        std::vector<int> out;
        for (int i = 0; i < task::vectorCount(nums); ++i) {
            task::setVectorCurrent(nums, static_cast<std::uint16_t>(i));
            out.push_back(static_cast<int>(TaskBuilder::getNum(nums)));
        }
        return out;
    };

    fill({3, 1, 2});
    // A count of -1 sorts in descending order; the calls below that leave the operand out sort
    // ascending.
    TaskBuilder::setNum(count, -1);
    EXPECT_EQ(VSort(count, nums), 0);
    // fill left current at 2, so a 0 here comes from the sort.
    EXPECT_EQ(task::vectorCurrent(nums), 0);
    EXPECT_EQ(read(), (std::vector<int>{3, 2, 1}));

    fill({5, -4, 9, 0, 7, 7, 1, -8, 2, 6});  // ten elements: one pass of gap 1
    EXPECT_EQ(VSort(-1, nums), 0);
    EXPECT_EQ(read(), (std::vector<int>{-8, -4, 0, 1, 2, 5, 6, 7, 7, 9}));

    task::setVectorCount(nums, 0);
    task::setVectorCurrent(nums, 0);
    EXPECT_EQ(VSort(-1, nums), -1);
    EXPECT_EQ(flag(), -1);
    EXPECT_EQ(VSort(-1, count), -1);  // not a vector
}

TEST_F(VectorCommands, SortOfACapacityVectorUsesSeveralGaps) {
    TaskBuilder big;
    const short v = big.field('L', 4, 100);
    big.cmd(interp_test::command(115));
    big.install();
    task::setVectorCount(v, 100);
    for (int i = 0; i < 100; ++i) {
        task::setVectorCurrent(v, static_cast<std::uint16_t>(i));
        // 101 is prime, so the 100 values are all different and well mixed: 0, 37, 74, 10 and so
        // on.
        TaskBuilder::setNum(v, (i * 37) % 101);
    }
    task::setVectorCurrent(v, 5);
    EXPECT_EQ(VSort(-1, v), 0);
    // Lies below the smallest value, 0, so the first comparison holds.
    double last = -1;
    for (int i = 0; i < 100; ++i) {
        task::setVectorCurrent(v, static_cast<std::uint16_t>(i));
        EXPECT_LE(last, TaskBuilder::getNum(v)) << "element " << i;
        last = TaskBuilder::getNum(v);
    }
}

TEST_F(VectorCommands, DamagedHeaderIsRefusedWithoutTouchingThePool) {
    setVector(small, "ABC", 0);
    task::setVectorCount(small, 9);  // more than the capacity of 5
    // Taken after the count is damaged, so a difference at the end could only come from the two
    // refused commands.
    const std::vector<unsigned char> before(task::pVarPool, task::pVarPool + b.pool.size());
    EXPECT_EQ(VAdd(value, -1, small), -1);
    EXPECT_EQ(VDelete(-1, small), -1);
    EXPECT_EQ(std::vector<unsigned char>(task::pVarPool, task::pVarPool + b.pool.size()), before);
}

}  // namespace
