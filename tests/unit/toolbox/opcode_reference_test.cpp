// The reference of commands comes from the opcode table, and docs/commands.md keeps up with it:
// every line of the reference is in the document, and every example task in it assembles.
#include "toolbox/opcode_reference.h"

#include <gtest/gtest.h>

#include <sstream>

#include "task/opcode_table.h"
#include "toolbox/file_io.h"
#include "toolbox/task_text.h"

namespace toolbox {
namespace {

TEST(OpcodeReference, NamesEveryOpcodeWithWhatItDoes) {
    const std::string reference = opcodeReference();
    for (int op = 1; op <= task::kHighestOpcode; ++op) {
        if (!task::opcodeName(op)) continue;
        ASSERT_NE(task::opcodeSummary(op), nullptr) << op;
        EXPECT_NE(reference.find(std::string(task::opcodeMnemonic(op)) + " "), std::string::npos) << op;
        EXPECT_NE(reference.find(task::opcodeSummary(op)), std::string::npos) << op;
    }
}

TEST(OpcodeReference, TheDocumentHoldsTheReferenceAndExamplesThatAssemble) {
    const std::string doc = readTextFile(COMMANDS_DOC);
    std::istringstream lines(opcodeReference());
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(doc.find(line), std::string::npos)
            << "docs/commands.md lacks: " << line << "\n(paste the output of zephon help opcodes)";
    // The fenced blocks, line by line; those that declare a task are examples.
    int examples = 0;
    std::istringstream text(doc);
    std::string block;
    bool inBlock = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("```", 0) == 0) {
            if (inBlock && block.find("\ntask ") != std::string::npos) {
                ++examples;
                EXPECT_NO_THROW(assembleTask(block)) << block;
            }
            inBlock = !inBlock;
            block.clear();
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    EXPECT_GE(examples, 3);
}

}  // namespace
}  // namespace toolbox
