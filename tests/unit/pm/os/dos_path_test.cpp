/*
 * Checks how DOS-style names are turned into Linux paths, using real files in scratch directories,
 * and then the calls built on that: current drive and directory, creation, listing and removal,
 * along with wildcard matching. Tests that need drives first build a ScratchDrive, which maps a
 * fresh directory as C and puts the former map back when it is destroyed. The drive map and the
 * current directories outlive each call, so a test that maps more drives sets the whole map after
 * its scratch directories exist. Tests that move the process's working directory put it back
 * before those directories are removed.
 */
#include "pm/os/dos_path.h"

#include <gtest/gtest.h>

#include "pm/os/process.h"
#include "unit/pm/os/os_test_support.h"

namespace {

namespace fs = std::filesystem;
using pm::testing::ScratchDrive;

TEST(DriveMapParse, AcceptsLettersInEitherCaseAndRejectsBadEntries) {
    std::string error;
    // Three tidyings in one text: the slash that ends /srv/app/ is dropped, d becomes D, and the
    // empty entries left by the closing ;; are skipped.
    const auto drives = pm::parseDriveMap("C=/srv/app/;d=/mnt/shared;;", error);
    ASSERT_TRUE(drives) << error;
    EXPECT_EQ(*drives, (pm::DriveMap{{'C', "/srv/app"}, {'D', "/mnt/shared"}}));
    EXPECT_TRUE(pm::parseDriveMap("", error)->empty());

    for (const char* bad : {"C:/srv", "C=relative/dir", "1=/x", "CC=/x", "C="}) {
        // Without this, the message about CC=/x would still be there for the last entry, and since
        // it contains "C=" the search below would pass on stale text.
        error.clear();
        EXPECT_FALSE(pm::parseDriveMap(bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

TEST(DriveMapParse, DriveCDefaultsToTheFileSystemRoot) {
    ScratchDrive scratch;
    // The new map replaces the old one and is not merged into it: C was the scratch root until
    // here, and as it is left out it falls back to /.
    pm::setDriveMap({{'D', scratch.root()}});
    EXPECT_EQ(pm::driveMap().at('C'), fs::path("/"));
    EXPECT_EQ(pm::driveMap().at('D'), scratch.root());
}

TEST(DosPathResolve, MatchesComponentsWithoutRegardToCase) {
    ScratchDrive c;
    const fs::path cust = c.file("Zephon/Data/Cust.Dat");
    // The third name has no drive letter and takes the current drive. In the fourth, X does not
    // exist: X\.. cancels out in the text, before the disk is looked at.
    for (const char* name : {"C:\\ZEPHON\\DATA\\CUST.DAT", "c:/zephon/data/cust.dat",
                             "\\Zephon\\DATA\\cust.DAT", "C:\\ZEPHON\\\\DATA\\.\\X\\..\\CUST.DAT"}) {
        EXPECT_EQ(pm::resolveForReading(name), cust) << name;
        EXPECT_TRUE(pm::fileExists(name)) << name;
    }
    // The length is given because a string_view made from a plain literal would stop at the first
    // NUL: 23 characters of name and 3 of padding.
    EXPECT_EQ(pm::resolveForReading(std::string_view("C:\\ZEPHON\\DATA\\CUST.DAT\0\0\0", 26)), cust);
    // A NUL ends the name: what follows it is never looked at.
    EXPECT_EQ(pm::resolveForReading(std::string_view("C:\\ZEPHON\0\\DATA\\CUST.DAT", 24)),
              cust.parent_path().parent_path());
    EXPECT_FALSE(pm::fileExists("C:\\ZEPHON\\DATA\\CUST.IDX"));
    EXPECT_FALSE(pm::fileExists("C:\\ZEPHON\\NODIR\\CUST.DAT"));
    EXPECT_FALSE(pm::fileExists("Q:\\CUST.DAT"));  // drive not mapped
    EXPECT_TRUE(pm::directoryExists("C:\\zephon\\data"));
    EXPECT_FALSE(pm::directoryExists("C:\\zephon\\data\\cust.dat"));
}

TEST(DosPathResolve, PrefersAnExactMatchOverACaseFoldedOne) {
    ScratchDrive c;
    const fs::path lower = c.file("dir/cust.dat", "lower");
    const fs::path upper = c.file("dir/CUST.DAT", "upper");
    // This needs a file system that tells case apart. In byte order CUST.DAT comes before Cust.Dat
    // ('U' is 0x55, 'u' is 0x75), and both come before cust.dat.
    const fs::path mixed = c.file("dir/Cust.Dat", "mixed");
    EXPECT_EQ(pm::resolveForReading("C:\\dir\\cust.dat"), lower);
    EXPECT_EQ(pm::resolveForReading("C:\\dir\\CUST.DAT"), upper);
    EXPECT_EQ(pm::resolveForReading("C:\\dir\\Cust.Dat"), mixed);
    // No exact match: the first in byte order, so the same file every time.
    EXPECT_EQ(pm::resolveForReading("C:\\dir\\cUST.DAT"), upper);
}

TEST(DosPathResolve, DotDotNeverLeavesTheDrive) {
    ScratchDrive c;
    const fs::path top = c.file("TOP.DAT");
    EXPECT_EQ(pm::resolveForReading("C:\\..\\..\\TOP.DAT"), top);
    // Traced: A is added, the first .. takes it away, the second finds nothing to take, then B is
    // added. Neither A nor B has to exist.
    EXPECT_EQ(pm::absoluteDosPath("C:\\A\\..\\..\\B")->text(), "C:\\B");
}

TEST(DosPathCreate, KeepsTheCaseGivenAndReusesAnExistingEntry) {
    ScratchDrive c;
    c.dir("Data");
    const fs::path existing = c.file("Data/Cust.Dat");
    // Directories must exist and are given as the disk spells them; only the last component, when
    // it is new, keeps the caller's spelling.
    EXPECT_EQ(pm::resolveForCreating("C:\\DATA\\New.Seq"), c.root() / "Data" / "New.Seq");
    EXPECT_EQ(pm::resolveForCreating("C:\\DATA\\CUST.DAT"), existing);
    EXPECT_FALSE(pm::resolveForCreating("C:\\MISSING\\NEW.SEQ"));
    // Makes the relative names below start from a directory that exists, so they are refused for
    // naming no file and not for a missing parent.
    ASSERT_EQ(pm::DosChDir("C:\\DATA"), pm::NO_ERROR);
    for (const char* noFile : {"C:\\", "", "C:", ".", "..", "SUB\\..", "C:\\DATA\\"}) {
        EXPECT_FALSE(pm::resolveForCreating(noFile)) << noFile;
    }
    EXPECT_EQ(pm::resolveForCreating("c:new.seq"), c.root() / "Data" / "new.seq");
    EXPECT_FALSE(pm::resolveForCreating("C:\\DATA\\CUST.DAT\\X"));  // a file is no directory
}

TEST(DosPathCurrent, RelativeNamesFollowTheCurrentDirectoryOfEachDrive) {
    ScratchDrive c;
    ScratchDrive dDrive;  // its own scratch root, mapped below as D
    // Building dDrive mapped C to its own root, so both letters are set anew here. The destructors
    // undo this in reverse order, ending with the map from before the test.
    pm::setDriveMap({{'C', c.root()}, {'D', dDrive.root()}});
    const fs::path inSub = c.file("App/Sub/MENU.MNU");
    const fs::path onD = dDrive.file("Shared/X.DAT");
    EXPECT_EQ(pm::currentDrive(), 'C');
    EXPECT_EQ(pm::currentDosDirectory(), "C:\\");

    EXPECT_EQ(pm::DosChDir("app\\sub"), pm::NO_ERROR);
    EXPECT_EQ(pm::currentDirectory(), "App\\Sub");  // as the directories are named on disk
    EXPECT_EQ(pm::resolveForReading("menu.mnu"), inSub);
    EXPECT_EQ(pm::resolveForReading("..\\SUB\\MENU.MNU"), inSub);
    EXPECT_EQ(pm::currentLinuxDirectory(), c.root() / "App" / "Sub");

    EXPECT_EQ(pm::DosChDir("D:\\SHARED"), pm::NO_ERROR);  // D's directory; C stays current
    EXPECT_EQ(pm::currentDrive(), 'C');
    EXPECT_EQ(pm::resolveForReading("D:X.DAT"), onD);
    // Disks are numbered from 1 for A, so 4 is D. Its current directory is the one set above while
    // C was still the current drive.
    EXPECT_EQ(pm::DosSelectDisk(4), pm::NO_ERROR);
    EXPECT_EQ(pm::resolveForReading("x.dat"), onD);
    EXPECT_EQ(pm::resolveForReading("C:MENU.MNU"), inSub);

    // Failed changes must leave the drive and directory alone, which the D:\Shared check after
    // them confirms. Disk 17 is Q, which is not mapped.
    EXPECT_EQ(pm::DosChDir("NOWHERE"), pm::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(pm::DosChDir("Q:\\"), pm::ERROR_INVALID_DRIVE);
    EXPECT_EQ(pm::DosSelectDisk(17), pm::ERROR_INVALID_DRIVE);
    EXPECT_EQ(pm::DosSelectDisk(0), pm::ERROR_INVALID_DRIVE);
    EXPECT_EQ(pm::currentDosDirectory(), "D:\\Shared");

    unsigned drive = 0;
    unsigned long map = 0;
    pm::DosQCurDisk(drive, map);
    EXPECT_EQ(drive, 4u);
    // Bit 0 stands for A, so C is bit 2 and D is bit 3: 4 + 8 = 12.
    EXPECT_EQ(map, (1UL << 2) | (1UL << 3));
}

TEST(DosPathCurrent, StartsInTheDriveThatHoldsTheWorkingDirectory) {
    ScratchDrive c;
    const fs::path app = c.dir("srv/app");
    const fs::path saved = fs::current_path();
    // The move comes before the map is set, because the starting drive and directory are derived
    // from the working directory.
    fs::current_path(app);
    pm::setDriveMap({{'C', "/"}, {'E', c.root() / "srv"}});
    EXPECT_EQ(pm::currentDrive(), 'E');  // the deepest drive holding it
    EXPECT_EQ(pm::currentDirectory(), "app");
    fs::create_directory_symlink(c.root() / "srv", c.root() / "link");
    // The system reports the working directory with links resolved, as .../srv/app, so comparing
    // it with the text .../link would find no match; the root has to be resolved as well.
    pm::setDriveMap({{'E', c.root() / "link"}});  // a root reached through a symbolic link
    EXPECT_EQ(pm::currentDrive(), 'E');
    EXPECT_EQ(pm::currentDirectory(), "app");
    fs::current_path(saved);
}

TEST(DosPathCurrent, AWorkingDirectoryOutsideEveryDriveBecomesTheNextFreeDrive) {
    ScratchDrive c;
    ScratchDrive outside;  // not mapped below
    const fs::path work = outside.dir("My App");
    const fs::path config = outside.file("My App/quorell.cfg");
    const fs::path task = outside.file("Tasks/MY.TSK");
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    pm::setDriveMap({{'C', c.root()}, {'D', c.root()}});
    EXPECT_EQ(pm::currentDosDirectory(), "C:\\") << "outside every drive: C at its root";
    // C and D are taken, so E is the next letter, and its root is the working directory itself. A
    // second call has nothing to map and returns 0.
    EXPECT_EQ(pm::mapWorkingDirectory(), 'E');
    EXPECT_EQ(pm::currentDosDirectory(), "E:\\");
    EXPECT_EQ(pm::resolveForReading("QUORELL.CFG"), config);
    EXPECT_EQ(pm::mapWorkingDirectory(), 0) << "held by a drive now";

    // A Linux path: on the drive that holds it, or on a drive of its own.
    char mapped = 'x';
    EXPECT_EQ(pm::dosNameOfLinuxPath(config, &mapped), "E:\\quorell.cfg");
    EXPECT_EQ(mapped, 0);
    // The relative path is taken from the working directory. No drive holds Tasks, so the file's
    // own directory becomes the root of F and the new letter is reported through the pointer.
    EXPECT_EQ(pm::dosNameOfLinuxPath("../Tasks/MY.TSK", &mapped), "F:\\MY.TSK");
    EXPECT_EQ(mapped, 'F');
    EXPECT_EQ(pm::resolveForReading("F:\\my.tsk"), task);
    fs::current_path(saved);
}

TEST(DosWildcard, MatchesLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A * may match nothing, and a pattern ending in .* also accepts a name without a dot. Each ?
    // here needs a character of its own, so T1.SEQ is one short.
    for (const Case& t : std::initializer_list<Case>{{"*.MNU", "main.mnu", true},
                                                     {"*.MNU", "main.tsk", false},
                                                     {"*.*", "README", true},
                                                     {"*.*", "a.b.c", true},
                                                     {"T??.SEQ", "T01.SEQ", true},
                                                     {"T??.SEQ", "T1.SEQ", false},
                                                     {"MAIN.*", "MAIN", true},
                                                     {"MAIN.*", "MAIN.BAK", true},
                                                     {"M*N", "MAIN", true},
                                                     {"M*N", "MAINS", false}}) {
        EXPECT_EQ(pm::matchesWildcard(t.pattern, t.name), t.match) << t.pattern << " " << t.name;
    }
}

TEST(DosListDirectory, SeparatesFilesFromDirectoriesAndListsTheParent) {
    ScratchDrive c;
    c.file("App/b.mnu");
    c.file("App/A.MNU");
    c.file("App/x.tsk");
    c.dir("App/Sub");
    // The names come back sorted, not in the order of creation: b.mnu was made first.
    EXPECT_EQ(pm::listDirectory("C:\\APP", "*.MNU", pm::EntryKind::Files),
              (std::vector<std::string>{"A.MNU", "b.mnu"}));
    // The parent entry is given only below the root, and "." is not listed at all.
    EXPECT_EQ(pm::listDirectory("C:\\APP", "*.*", pm::EntryKind::Directories),
              (std::vector<std::string>{"..", "Sub"}));
    EXPECT_EQ(pm::listDirectory("C:\\", "*.*", pm::EntryKind::Directories),
              (std::vector<std::string>{"App"}));
    EXPECT_TRUE(pm::listDirectory("C:\\NONE", "*.*", pm::EntryKind::Files).empty());
}

TEST(DosRemove, RemovesFilesOnly) {
    ScratchDrive c;
    const fs::path f = c.file("Tmp/T0112345.SEQ");
    EXPECT_FALSE(pm::removeFile("C:\\TMP"));
    EXPECT_TRUE(pm::removeFile("c:\\tmp\\t0112345.seq"));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_FALSE(pm::removeFile("c:\\tmp\\t0112345.seq"));
}

TEST(ProcessId, DigitsAreTheLowDecimalDigitsOfThePid) {
    const auto pid = static_cast<std::uint32_t>(pm::GetProccesID());
    EXPECT_EQ(pm::processIdDigits(5), pid % 100000);
    EXPECT_EQ(pm::processIdDigits(1), pid % 10);
    // Twelve digits are more than 32 bits can hold (ten at most), so the whole id comes back; the
    // power of ten must not overflow on the way. For an id of 1234567, five digits give 34567.
    EXPECT_EQ(pm::processIdDigits(12), pid);
}

}  // namespace
