/*
 * Tests the users file, a run of 80-byte records closed by a '#' mark, from the lookup at run time
 * to the tool that edits and lists it. usersFile builds a file through addUser, and lookup pads
 * both passwords to the stored width before searching. The tests fix the order in which a record
 * is compared and its mark is read, since that decides whether a user is found, missing or an
 * input error. They also check that edits keep the mark on the last record and that a listing
 * reveals no password.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/users_file.h"
#include "toolbox/file_io.h"
#include "toolbox/users_tool.h"

namespace toolbox {
namespace {

using runtime::UserLookup;

std::vector<std::uint8_t> usersFile(std::initializer_list<std::tuple<const char*, const char*, int>> users) {
    std::vector<runtime::_Record> records;
    // addUser returns a new list, so the result is fed into the next call and the end mark moves
    // along to the newest record.
    for (const auto& [user, general, work] : users) records = addUser(records, user, general, work, "remark");
    return runtime::encodeUsersFile(records);
}

runtime::UserLookupResult lookup(const std::vector<std::uint8_t>& file, const char* user,
                                 const char* general) {
    std::string u(user), g(general);
    // Stored names fill 8 bytes with blanks, and a shorter key would not compare equal. resize
    // also cuts a longer name to 8.
    u.resize(8, ' ');
    g.resize(8, ' ');
    return runtime::lookupUser(file, std::span<const char, 8>(u.data(), 8),
                               std::span<const char, 8>(g.data(), 8));
}

TEST(UsersFile, LookupFollowsTheRuntimesRules) {
    const std::vector<std::uint8_t> three =
        usersFile({{"ANNA", "SYS", 5}, {"BEN", "SYS", 12}, {"CARL", "SYS", 999}});
    std::vector<std::uint8_t> markedSecond = three;
    // Byte 51 of a record is its end mark. A record is compared before its mark is read, so BEN in
    // record 1 is still found while CARL behind it is not.
    markedSecond[80 + 51] = '#';  // a mark on record 1 hides record 2
    std::vector<std::uint8_t> unmarked = three;
    unmarked[160 + 51] = ' ';
    const struct {
        const std::vector<std::uint8_t>* file;
        const char *user, *general;
        UserLookup outcome;
        int work;
    } cases[] = {
        {&three, "BEN", "SYS", UserLookup::Match, 12},
        {&three, "CARL", "SYS", UserLookup::Match, 999},
        {&three, "ben", "SYS", UserLookup::NoMatch, 0},  // case-sensitive
        {&three, "ANNA", "SYSX", UserLookup::NoMatch, 0},
        {&markedSecond, "CARL", "SYS", UserLookup::NoMatch, 0},
        {&markedSecond, "BEN", "SYS", UserLookup::Match, 12},
        {&unmarked, "CARL", "SYS", UserLookup::Match, 999},  // found before the missing mark matters
        {&unmarked, "NOBODY", "SYS", UserLookup::InputError, 0},
    };
    for (const auto& c : cases) {
        const auto r = lookup(*c.file, c.user, c.general);
        EXPECT_EQ(r.outcome, c.outcome) << c.user;
        EXPECT_EQ(r.sWorkCode, c.work) << c.user;
    }
    EXPECT_EQ(lookup({}, "A", "B").outcome, UserLookup::InputError);
    // 100 bytes hold record 0 and 20 bytes of record 1, so the search for CARL meets a partial
    // record.
    EXPECT_EQ(lookup(std::vector<std::uint8_t>(three.begin(), three.begin() + 100), "CARL", "SYS").outcome,
              UserLookup::InputError);
}

TEST(UsersFile, WorkCodeReadsOnlyItsOwnThreeBytes) {
    const struct {
        const char* field;  // cWorkCode then the start of cRemark
        int value;
    } cases[] = {{"05 X", 5}, {"123456", 123}, {"  7", 7}, {"-12", -12}, {"   ", 0}, {"4a9", 4}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(80, ' ');
        // The work code occupies bytes 16 to 18 and the remark starts at 19. "123456" therefore
        // reads as 123, and "4a9" stops at the letter and gives 4.
        std::copy(c.field, c.field + std::strlen(c.field), bytes.begin() + 16);
        EXPECT_EQ(runtime::workCodeValue(
                      runtime::decodeUserRecord(std::span<const std::uint8_t, 80>(bytes.data(), 80))),
                  c.value)
            << c.field;
    }
}

TEST(UsersFile, AddAndRemoveKeepOneEndMark) {
    std::vector<runtime::_Record> r = addUser({}, "A", "S", 1, "first");
    r = addUser(r, "B", "S", 2, "second");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].cEof, ' ');
    EXPECT_EQ(r[1].cEof, '#');
    // Removing the last record takes its mark away too, so the mark has to be set on the record
    // that is now last.
    r = removeUser(r, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].cEof, '#');
    EXPECT_THROW(removeUser(r, 3), ToolError);
    // Nine characters exceed the 8-byte name, 1000 exceeds the three digits of the work code, and
    // a tab is not accepted in a name.
    EXPECT_THROW(addUser(r, "NINECHARS", "S", 1, ""), ToolError);
    EXPECT_THROW(addUser(r, "A", "S", 1000, ""), ToolError);
    EXPECT_THROW(addUser(r, "A\t", "S", 1, ""), ToolError);
}

TEST(UsersFile, ListingNeverShowsPasswords) {
    const auto r = addUser(addUser({}, "SECRET1", "GENPASS", 3, "clerk"), "SECRET2", "GENPASS", 4, "boss");
    const std::string listing = listUsers(r);
    // SECRET is the common start of both user passwords, so one search covers the two.
    for (const char* secret : {"SECRET", "GENPASS"})
        EXPECT_EQ(listing.find(secret), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"boss\""), std::string::npos);
    EXPECT_EQ(listing.find("never"), std::string::npos) << listing;

    // A lookup stops at the first match, so a later record with the same pair of passwords cannot
    // be reached, whatever its work code. The listing points to the record that hides it.
    const std::string shadowed = listUsers(addUser(r, "SECRET1", "GENPASS", 9, "again"));
    EXPECT_NE(shadowed.find("(same passwords as record 0: never matched)"), std::string::npos) << shadowed;
}

TEST(UsersFile, PartialRecordsAreRejected) {
    std::string error;
    EXPECT_FALSE(runtime::decodeUsersFile(std::vector<std::uint8_t>(81, ' '), error));
    EXPECT_NE(error.find("not a whole number"), std::string::npos);
    // Two blank records decode although neither has an end mark; decoding checks the size, and a
    // missing mark matters only to a lookup.
    EXPECT_TRUE(runtime::decodeUsersFile(std::vector<std::uint8_t>(160, ' '), error));
}

}  // namespace
}  // namespace toolbox
