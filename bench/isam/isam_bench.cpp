// The keyed store against Berkeley DB's B-tree (1 KB and 4 KB pages, and 1 KB pages in an
// environment with locking, as processes sharing a file need), LMDB and SQLite (a WITHOUT ROWID
// table, prepared statements): 1,000,000 records of 100 bytes with an integer key inserted in
// random order, random finds, a full scan in key order, and random finds on a 100,000-record
// file. Then processes sharing one file (four doing 80% finds and 20% rewrites) against Berkeley
// DB with locking and SQLite in WAL mode, and changes synced to disk one by one against SQLite
// with synchronous=FULL. The figures, the ratios and the tables of goals are printed at the end.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "isam/file_layout.h"
#include "isam/file_tools.h"
#include "isam/keyed_file.h"

#ifdef HAVE_BDB
#include <db.h>
#endif
#ifdef HAVE_LMDB
#include <lmdb.h>
#endif
#ifdef HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

// Runs the same key and value workloads on several storage engines through the Engine interface
// and collects their rates for the tables at the end. Registration comes first and execution
// later, in registration order: an insert run builds an engine, fills its file and hands it to
// g_files, where the find and scan runs of that size look it up, so they depend on it. The
// workloads of several processes build engines of their own and fork children that reopen the
// file. Results go into g_rates under a test name and an engine name, and the printing functions
// look them up by those same strings.
constexpr int kBig = 1'000'000;
constexpr int kSmall = 100'000;
constexpr int kValueLength = 96;  // with the 4-byte key: 100-byte records
constexpr int kBatch = 1000;      // records per change where an engine batches its inserts

// The directory is made on the first call and its name kept in a static. The process id in the
// name keeps two runs of the program apart, and a forked child still sees the parent's directory
// because the static is already set when it forks.
std::filesystem::path workDir() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zephon-isam-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Keys are the multiples of 3 from 0 to 3(n-1), so n = 100,000 gives 0 to 299,997. The seed
// changes only the order: runInsert uses seed 1 and runFinds seed 2, so the probes are exactly the
// stored keys in an unrelated order, and a find that misses is an error.
std::vector<int32_t> shuffledKeys(int n, unsigned seed) {
    std::vector<int32_t> k(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) k[size_t(i)] = i * 3;
    std::shuffle(k.begin(), k.end(), std::mt19937(seed));
    return k;
}

// Fills 95 letters and a closing zero byte, all derived from the key. For key 3 the first letter
// is 'A' + 21 = 'V', and at i = 5 the sum 26 wraps to 'A'. The remainder stays in the alphabet
// only for keys of 0 or more, which is what the workloads use.
void valueFor(int32_t key, uint8_t* out) {
    for (int i = 0; i < kValueLength - 1; ++i) out[i] = uint8_t('A' + (key * 7 + i) % 26);
    out[kValueLength - 1] = 0;
}

// Berkeley DB and LMDB compare keys as unsigned bytes from the first byte on. Flipping the sign
// bit and storing the high byte first makes that order equal to the order of signed integers: -1
// becomes 7F FF FF FF and 3 becomes 80 00 00 03, so -1 sorts before 3.
void bigEndian(int32_t k, uint8_t* out) {
    uint32_t u = uint32_t(k) ^ 0x80000000u;
    out[0] = uint8_t(u >> 24);
    out[1] = uint8_t(u >> 16);
    out[2] = uint8_t(u >> 8);
    out[3] = uint8_t(u);
}

// The workloads see an engine only through this interface. insertAll throws on failure, while the
// operations returning bool report it, and scan returns the number of records it met so that the
// caller can compare it with the number inserted.
class Engine {
  public:
    virtual ~Engine() = default;
    virtual void insertAll(const std::vector<int32_t>& keys) = 0;
    virtual bool find(int32_t key) = 0;
    virtual size_t scan() = 0;
    // For the workloads of several processes: a forked child opens its own handles (the ones it
    // inherited belong to the parent and are left alone), then rewrites and adds one by one.
    virtual void openInChild() { throw std::runtime_error("not shared between processes"); }
    // False tells a workload that the engine has no such operation. LmdbEngine overrides neither
    // this nor insertOne, and BdbEngine only this one, which is why registerShared has no LMDB run
    // and no durable Berkeley DB run.
    virtual bool rewrite(int32_t, int) { return false; }
    virtual bool insertOne(int32_t) { return false; }
};

// ----- the keyed store -----

isam::FileLayout benchLayout() {
    isam::FileLayout l;
    // The position in this list is the index given to bound_.field: 0 is the 4-byte key that fill
    // and find copy in, 1 is the value of kValueLength bytes.
    l.fields = {{'L', 'N', 'N', 4, 0}, {'S', 'N', 'N', kValueLength, 0}, {'X', 8, 'U', 242, 1}};
    l.keys = {{1, 8, {{isam::kKeyLong, 0, 0, false}}}};
    return l;
}

class IsamEngine : public Engine {
  public:
    enum class Insert { kPerRecord, kBatched };
    enum class Sharing { kExclusive, kSharedWithAnotherProcess };
    IsamEngine(const std::string& name, Insert insert, bool durable = false)
        : insert_(insert), durable_(durable), bound_(benchLayout()), h_(std::make_unique<isam::passparm>()) {
        path_ = (workDir() / name).string();
        // A file or journal left under this name is removed before createFile, so the engine
        // starts with no records. The file is then opened in shared mode, which is the mode the
        // insert runs measure.
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-journal");
        std::string err;
        if (isam::createFile(path_, benchLayout(), err)) throw std::runtime_error(err);
        open(isam::kFileModeShared);
    }
    ~IsamEngine() override {
        isam::cidclose(*h_);
        stopPartner();
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-journal");
    }
    // Closes our handle before any fork, so the new partner does not inherit an open one, and ends
    // an old partner before the mode changes. For the shared case the partner is started first, so
    // that its open is in place when ours follows; for the exclusive case no partner may be left
    // holding the file.
    void setSharing(Sharing s) {
        isam::cidclose(*h_);
        stopPartner();
        if (s == Sharing::kSharedWithAnotherProcess) {
            startPartner();
            open(isam::kFileModeShared);
        } else {
            open(isam::kFileModeExclusive);
        }
    }
    void insertAll(const std::vector<int32_t>& keys) override {
        if (insert_ == Insert::kPerRecord) {
            for (int32_t k : keys) {
                fill(k);
                if (isam::dadd(*h_, bound_.fields())) throw std::runtime_error(h_->lastError());
            }
            return;
        }
        size_t i = 0, count = 0;
        // daddMany pulls the records through the callback: each call fills the bound fields with
        // the next key and value and returns true, and false ends the input. The same field
        // buffers are reused for each record, so nothing is gathered in memory beforehand.
        int r = isam::daddMany(
            *h_, bound_.fields(),
            [&] {
                if (i == keys.size()) return false;
                fill(keys[i++]);
                return true;
            },
            kBatch, count);
        if (r) throw std::runtime_error(h_->lastError());
    }
    // Puts the key into its field, lets dsetkey build the search key in keybuf_, positions on an
    // equal key and reads the record back into the bound fields. The read is part of the measured
    // work, and rewrite relies on it, since it changes one byte of the record found here.
    bool find(int32_t key) override {
        std::memcpy(bound_.field(0), &key, 4);
        isam::dsetkey(*h_, 1, bound_.fields(), -1, keybuf_);
        return isam::cidfind(*h_, 1, keybuf_, 8, isam::kFindEqual) == 0 &&
               isam::cidread(*h_, bound_.fields()) == 0;
    }
    // As the keyed layer rewrites: find, lock, rewrite, unlock.
    bool rewrite(int32_t key, int round) override {
        if (!find(key) || isam::msetrec(*h_) != 0) return false;
        // Only the first letter of the value changes, and the key field is left alone. The letter
        // follows the round: round 27 gives 'B'.
        bound_.field(1)[0] = uint8_t('A' + round % 26);
        bool ok = isam::dupdate(*h_, bound_.fields()) == 0;
        // The unlock stands first in the expression so that it runs even when the update failed.
        // With ok in front, a failed dupdate would skip mclrrec and leave the record locked for
        // the other processes.
        return isam::mclrrec(*h_) == 0 && ok;
    }
    bool insertOne(int32_t key) override {
        fill(key);
        return isam::dadd(*h_, bound_.fields()) == 0;
    }
    void openInChild() override {
        (void)h_.release();  // the parent's open: closing it here would drop the parent's locks
        // A fresh passparm carries none of the parent's state, and open sets its options again
        // before dbopen. The bound fields and the key buffer need no such step, as the fork
        // already gave the child its own copy.
        h_ = std::make_unique<isam::passparm>();
        open(isam::kFileModeShared);
    }
    size_t scan() override {
        // The scan starts from the first key greater than the lowest 32-bit integer. The stored
        // keys are 0 or more, so none is passed over. An empty file fails the first cidfind and
        // gives 0.
        int32_t low = INT32_MIN;
        std::memcpy(bound_.field(0), &low, 4);
        isam::dsetkey(*h_, 1, bound_.fields(), -1, keybuf_);
        size_t n = 0;
        if (isam::cidfind(*h_, 1, keybuf_, 8, isam::kFindGreater) != 0) return 0;
        do {
            // A record counts only when it was read, so one that cannot be read makes the total
            // short and runScan reports it.
            if (isam::cidread(*h_, bound_.fields()) == 0) ++n;
        } while (isam::dseq(*h_, 1, isam::kSeqNext) == 0);
        return n;
    }

  private:
    void open(int mode) {
        h_->options.cacheNodes = 0;  // everything may stay cached
        h_->options.durable = durable_;
        h_->options.lockWaitMillis = 10000;
        if (isam::dbopen(*h_, path_.c_str(), nullptr, 0, mode, isam::kAccessReadWrite, bound_.keys()))
            throw std::runtime_error(h_->lastError());
    }
    void fill(int32_t k) {
        std::memcpy(bound_.field(0), &k, 4);
        valueFor(k, bound_.field(1));
    }
    // A second process that keeps the file open (shared) while we measure.
    void startPartner() {
        int fds[2];
        if (pipe(fds)) throw std::runtime_error("pipe");
        partner_ = fork();
        if (partner_ == 0) {
            // The child drops its copy of the write end. If it kept it, the read below would never
            // see the end of the pipe after the parent closes its side, and stopPartner would wait
            // forever.
            close(fds[1]);
            isam::BoundLayout b(benchLayout());
            isam::passparm other;
            if (isam::dbopen(other, path_.c_str(), nullptr, 0, isam::kFileModeShared, isam::kAccessReadWrite,
                             b.keys()))
                _exit(1);
            char c;
            while (read(fds[0], &c, 1) > 0) {
            }
            // _exit leaves without running destructors or static cleanup, so the child does not
            // touch the engines and files it inherited from the parent.
            _exit(0);
        }
        close(fds[0]);
        partnerPipe_ = fds[1];
        // The child sends no word once its open is done, so the parent gives it a fixed 100 ms
        // before it opens the file itself.
        usleep(100000);
    }
    // Closing the pipe is the signal to stop: the partner's read returns 0 and it exits, and
    // waitpid then collects it. Returns at once when no partner is running, so the destructor and
    // setSharing can call it freely.
    void stopPartner() {
        if (partner_ <= 0) return;
        close(partnerPipe_);
        waitpid(partner_, nullptr, 0);
        partner_ = -1;
    }
    Insert insert_;
    bool durable_;
    std::string path_;
    isam::BoundLayout bound_;
    std::unique_ptr<isam::passparm> h_;
    unsigned char keybuf_[256]{};
    pid_t partner_ = -1;
    int partnerPipe_ = -1;
};

// ----- Berkeley DB B-tree -----
#ifdef HAVE_BDB
class BdbEngine : public Engine {
  public:
    // With locking: an environment of its own (shared buffer pool and lock table in files beside
    // the database), which processes sharing the file need.
    BdbEngine(const std::string& name, uint32_t pageSize, bool locking = false)
        : pageSize_(pageSize), locking_(locking) {
        path_ = (workDir() / name).string();
        // With locking, path_ is a directory holding the environment and data.db; without it,
        // path_ is the database file itself. remove_all handles both.
        std::filesystem::remove_all(path_);
        if (locking_) std::filesystem::create_directories(path_);
        open();
    }
    ~BdbEngine() override {
        // The database must be closed before the environment it was opened in.
        db_->close(db_, 0);
        if (env_) env_->close(env_, 0);
        std::filesystem::remove_all(path_);
    }
    void openInChild() override {
        // Clearing env_ matters as well as db_: open tests env_ to decide where the cache size is
        // set and passes it to db_create. The child's new environment handle joins the regions in
        // the same directory, and so shares the parent's buffer pool and locks.
        db_ = nullptr;  // the parent's handles stay as they are
        env_ = nullptr;
        open();
    }
    bool rewrite(int32_t k, int round) override {
        uint8_t kb[4], vb[kValueLength];
        bigEndian(k, kb);
        valueFor(k + round, vb);
        DBT key{}, data{};
        key.data = kb;
        key.size = 4;
        data.data = vb;
        data.size = kValueLength;
        // A put that the deadlock detector chose to give up returns DB_LOCK_DEADLOCK and is tried
        // again until it succeeds or fails for another reason. The put replaces the whole value,
        // so no find is needed first.
        for (;;) {
            int r = db_->put(db_, nullptr, &key, &data, 0);
            if (r != DB_LOCK_DEADLOCK) return r == 0;
        }
    }
    void insertAll(const std::vector<int32_t>& keys) override {
        uint8_t kb[4], vb[kValueLength];
        for (int32_t k : keys) {
            bigEndian(k, kb);
            valueFor(k, vb);
            DBT key{}, data{};
            key.data = kb;
            key.size = 4;
            data.data = vb;
            data.size = kValueLength;
            if (db_->put(db_, nullptr, &key, &data, 0)) throw std::runtime_error("db put");
        }
    }
    bool find(int32_t k) override {
        uint8_t kb[4], vb[kValueLength];
        bigEndian(k, kb);
        DBT key{}, data{};
        key.data = kb;
        key.size = 4;
        data.data = vb;
        data.ulen = kValueLength;
        // The value is copied into vb instead of memory owned by the library. ulen is its
        // capacity, and a longer value would make the get fail rather than overrun the buffer.
        data.flags = DB_DBT_USERMEM;
        return db_->get(db_, nullptr, &key, &data, 0) == 0;
    }
    size_t scan() override {
        DBC* c;
        db_->cursor(db_, nullptr, &c, 0);
        DBT key{}, data{};
        size_t n = 0;
        while (c->get(c, &key, &data, DB_NEXT) == 0) ++n;
        c->close(c);
        return n;
    }

  private:
    void open() {
        std::string file = path_;
        if (locking_) {
            if (db_env_create(&env_, 0)) throw std::runtime_error("db_env_create");
            // 512u << 20 is 536,870,912 bytes, the same 512 MiB that SqliteEngine asks for. The
            // environment's settings must be made before it is opened.
            env_->set_cachesize(env_, 0, 512u << 20, 1);
            env_->set_lk_detect(env_, DB_LOCK_DEFAULT);
            if (env_->open(env_, path_.c_str(), DB_CREATE | DB_INIT_LOCK | DB_INIT_MPOOL, 0664))
                throw std::runtime_error("db env open");
            // Inside an environment the name is taken relative to its home directory, which is
            // path_.
            file = "data.db";
        }
        if (db_create(&db_, env_, 0)) throw std::runtime_error("db_create");
        db_->set_pagesize(db_, pageSize_);
        // A database opened in an environment uses the environment's cache, so its own size is set
        // only when there is none. The page size above must likewise be set before the open,
        // because it is fixed when the file is created.
        if (!env_) db_->set_cachesize(db_, 0, 512u << 20, 1);
        if (db_->open(db_, nullptr, file.c_str(), nullptr, DB_BTREE, DB_CREATE, 0664))
            throw std::runtime_error("db open");
    }
    uint32_t pageSize_;
    bool locking_;
    std::string path_;
    DB_ENV* env_ = nullptr;
    DB* db_ = nullptr;
};
#endif

// ----- LMDB -----
#ifdef HAVE_LMDB
class LmdbEngine : public Engine {
  public:
    // perChange: records per transaction.
    LmdbEngine(const std::string& name, size_t perChange) : perChange_(perChange) {
        // With MDB_NOSUBDIR the path names the data file itself and LMDB puts its lock file beside
        // it with the ending -lock, hence the two removals here and in the destructor.
        path_ = (workDir() / name).string();
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-lock");
        mdb_env_create(&env_);
        // The map size is the upper limit of the database, here 4 GiB. It has to hold the largest
        // run, a million records of 100 bytes, plus the room lost in pages.
        mdb_env_set_mapsize(env_, size_t(4) << 30);
        if (mdb_env_open(env_, path_.c_str(), MDB_NOSUBDIR | MDB_NOSYNC, 0664))
            throw std::runtime_error("mdb open");
        MDB_txn* t;
        mdb_txn_begin(env_, nullptr, 0, &t);
        // The database handle is opened in a transaction that is then committed, which makes dbi_
        // usable in the later transactions.
        mdb_dbi_open(t, nullptr, 0, &dbi_);
        mdb_txn_commit(t);
    }
    ~LmdbEngine() override {
        // The long-lived read transaction has to end before the environment is closed.
        if (read_) mdb_txn_abort(read_);
        mdb_env_close(env_);
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-lock");
    }
    void insertAll(const std::vector<int32_t>& keys) override {
        uint8_t kb[4], vb[kValueLength];
        // One transaction covers perChange_ keys, the last one perhaps fewer: a million keys make
        // 1,000 transactions at 1000 a change and a million at 1. perChange_ must be at least 1,
        // or i would never advance.
        for (size_t i = 0; i < keys.size(); i += perChange_) {
            MDB_txn* t;
            mdb_txn_begin(env_, nullptr, 0, &t);
            for (size_t j = i; j < std::min(keys.size(), i + perChange_); ++j) {
                bigEndian(keys[j], kb);
                valueFor(keys[j], vb);
                MDB_val k{4, kb}, v{kValueLength, vb};
                if (mdb_put(t, dbi_, &k, &v, 0)) throw std::runtime_error("mdb put");
            }
            mdb_txn_commit(t);
        }
    }
    bool find(int32_t key) override {
        // The read transaction is opened at the first find or scan and kept, so later finds do not
        // pay for one. It shows the data as it was at that moment; records inserted afterwards
        // would not be seen, so insertAll has to come first.
        if (!read_) mdb_txn_begin(env_, nullptr, MDB_RDONLY, &read_);
        uint8_t kb[4];
        bigEndian(key, kb);
        MDB_val k{4, kb}, v;
        return mdb_get(read_, dbi_, &k, &v) == 0;
    }
    size_t scan() override {
        if (!read_) mdb_txn_begin(env_, nullptr, MDB_RDONLY, &read_);
        MDB_cursor* c;
        mdb_cursor_open(read_, dbi_, &c);
        MDB_val k, v;
        size_t n = 0;
        while (mdb_cursor_get(c, &k, &v, n ? MDB_NEXT : MDB_FIRST) == 0) ++n;
        mdb_cursor_close(c);
        return n;
    }

  private:
    size_t perChange_;
    std::string path_;
    MDB_env* env_ = nullptr;
    MDB_dbi dbi_ = 0;
    MDB_txn* read_ = nullptr;
};
#endif

// ----- SQLite -----
#ifdef HAVE_SQLITE
class SqliteEngine : public Engine {
  public:
    enum class Mode { kRollbackNoSync, kWalNoSync, kWalFull };
    explicit SqliteEngine(const std::string& name, Mode mode = Mode::kRollbackNoSync) : mode_(mode) {
        path_ = (workDir() / name).string();
        // Write-ahead and journal files left from an earlier database must go along with it, as
        // SQLite would otherwise take them for part of the new one.
        for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + tail);
        open();
        exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB) WITHOUT ROWID");
        // The statements name the table t, so they can be prepared only after it exists.
        prepare();
    }
    ~SqliteEngine() override {
        finalize();
        sqlite3_close(db_);
        for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + tail);
    }
    void openInChild() override {
        // The inherited connection and statements are neither closed nor finalized here; open and
        // prepare overwrite the pointers with ones that belong to the child.
        db_ = nullptr;
        open();
        prepare();
    }
    bool rewrite(int32_t key, int round) override {
        uint8_t vb[kValueLength];
        valueFor(key + round, vb);
        sqlite3_bind_blob(update_, 1, vb, kValueLength, SQLITE_TRANSIENT);
        sqlite3_bind_int(update_, 2, key);
        // SQLITE_DONE also comes back when no row has the key, so true means that the statement
        // ran. In the mixed workload the keys asked for are all in the table.
        bool ok = sqlite3_step(update_) == SQLITE_DONE;
        sqlite3_reset(update_);
        return ok;
    }
    bool insertOne(int32_t key) override {
        uint8_t vb[kValueLength];
        valueFor(key, vb);
        sqlite3_bind_int(insert_, 1, key);
        sqlite3_bind_blob(insert_, 2, vb, kValueLength, SQLITE_TRANSIENT);
        bool ok = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        return ok;
    }
    void insertAll(const std::vector<int32_t>& keys) override {
        uint8_t vb[kValueLength];
        for (size_t i = 0; i < keys.size(); i += kBatch) {
            exec("BEGIN");
            for (size_t j = i; j < std::min(keys.size(), i + kBatch); ++j) {
                valueFor(keys[j], vb);
                sqlite3_bind_int(insert_, 1, keys[j]);
                // SQLITE_STATIC spares a copy: vb keeps its contents until the step below has used
                // them, and it is bound again for the next row.
                sqlite3_bind_blob(insert_, 2, vb, kValueLength, SQLITE_STATIC);
                if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
                // A statement that has been stepped must be reset before new values can be bound
                // to it.
                sqlite3_reset(insert_);
            }
            exec("COMMIT");
        }
    }
    bool find(int32_t key) override {
        sqlite3_bind_int(find_, 1, key);
        // The length is checked while the row is current, before the reset releases it. A missing
        // key gives SQLITE_DONE and so false.
        bool ok = sqlite3_step(find_) == SQLITE_ROW && sqlite3_column_bytes(find_, 0) == kValueLength;
        sqlite3_reset(find_);
        return ok;
    }
    size_t scan() override {
        size_t n = 0;
        while (sqlite3_step(scan_) == SQLITE_ROW) n += sqlite3_column_bytes(scan_, 1) > 0;
        sqlite3_reset(scan_);
        return n;
    }

  private:
    void open() {
        sqlite3_open(path_.c_str(), &db_);
        // The timeout is set before the first statement, so children that open the database at the
        // same moment wait up to ten seconds for a lock instead of failing at once.
        sqlite3_busy_timeout(db_, 10000);
        if (mode_ != Mode::kRollbackNoSync) exec("PRAGMA journal_mode=WAL");
        exec(mode_ == Mode::kWalFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        // A negative size counts KiB: 524,288 KiB is 512 MiB, the cache given to Berkeley DB.
        exec("PRAGMA cache_size=-524288");
    }
    void prepare() {
        sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?, ?)", -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT v FROM t WHERE k = ?", -1, &find_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT k, v FROM t ORDER BY k", -1, &scan_, nullptr);
        sqlite3_prepare_v2(db_, "UPDATE t SET v = ? WHERE k = ?", -1, &update_, nullptr);
    }
    void finalize() {
        // SQLite refuses to close a connection that still has statements, so the destructor calls
        // this before sqlite3_close.
        for (sqlite3_stmt* st : {insert_, find_, scan_, update_}) sqlite3_finalize(st);
    }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    Mode mode_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* scan_ = nullptr;
};
#endif

// ----- the run -----

struct Reference {
    std::string name;
    std::function<std::unique_ptr<Engine>(const std::string&)> make;
};

// The names are more than labels: printGoals and printSummary look rates up by them, and
// registerAll leaves lmdb-1-per-txn out of the finds and scans by name. A name changed only here
// turns its column into a dash without any error.
std::vector<Reference> references() {
    std::vector<Reference> r;
#ifdef HAVE_BDB
    r.push_back({"bdb-1k", [](const std::string& n) { return std::make_unique<BdbEngine>(n, 1024); }});
    r.push_back({"bdb-4k", [](const std::string& n) { return std::make_unique<BdbEngine>(n, 4096); }});
    r.push_back(
        {"bdb-1k-locking", [](const std::string& n) { return std::make_unique<BdbEngine>(n, 1024, true); }});
#endif
#ifdef HAVE_LMDB
    r.push_back({"lmdb", [](const std::string& n) { return std::make_unique<LmdbEngine>(n, kBatch); }});
    r.push_back({"lmdb-1-per-txn", [](const std::string& n) { return std::make_unique<LmdbEngine>(n, 1); }});
#endif
#ifdef HAVE_SQLITE
    r.push_back({"sqlite", [](const std::string& n) { return std::make_unique<SqliteEngine>(n); }});
#endif
    return r;
}

std::map<std::string, std::map<std::string, double>> g_rates;  // test -> engine -> ops/s
// Owns the filled engines between runs, under keys such as isam/1000000. The engines stay open
// here until main clears the map.
std::map<std::string, std::unique_ptr<Engine>> g_files;        // engine/size -> filled file

template <typename F>
double timed(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Building the engine lies outside the timed part, so creating and opening the file is not
// counted. Afterwards the engine moves into g_files for the find and scan runs of the same size.
void runInsert(benchmark::State& state, const std::string& engine,
               std::function<std::unique_ptr<Engine>()> make, int n, const std::string& test) {
    std::vector<int32_t> keys = shuffledKeys(n, 1);
    for (auto _ : state) {
        std::unique_ptr<Engine> e = make();
        double s = timed([&] { e->insertAll(keys); });
        state.SetIterationTime(s);
        g_rates[test][engine] = n / s;
        g_files[engine + "/" + std::to_string(n)] = std::move(e);
    }
    state.SetItemsProcessed(int64_t(n) * state.iterations());
}

void runFinds(benchmark::State& state, const std::string& engine, int n, const std::string& test,
              std::function<void(Engine&)> prepare) {
    auto it = g_files.find(engine + "/" + std::to_string(n));
    if (it == g_files.end()) {
        state.SkipWithError("no file (insert run skipped)");
        return;
    }
    Engine& e = *it->second;
    // The mode is changed before the warming pass, since setSharing closes and reopens the file
    // and the finds after it should already use the new handle.
    if (prepare) prepare(e);
    std::vector<int32_t> probes = shuffledKeys(n, 2);
    for (int32_t k : probes) e.find(k);  // every engine measured with its caches warm
    size_t i = 0, done = 0, missing = 0;
    double total = 0;
    for (auto _ : state) {
        total += timed([&] {
            // Timing 10,000 finds at once makes the cost of reading the clock negligible. The
            // probe index carries on between iterations, so 1,000,000 keys last for 100 iterations
            // before they repeat.
            for (int j = 0; j < 10000; ++j) {
                missing += !e.find(probes[i]);
                if (++i == probes.size()) i = 0;
            }
        });
        done += 10000;
    }
    if (missing) state.SkipWithError("a find failed");
    state.SetItemsProcessed(int64_t(done));
    // The library may call this function several times while it looks for an iteration count that
    // fills the minimum time; each call writes the rate again, so the last one stays.
    g_rates[test][engine] = double(done) / total;
}

void runScan(benchmark::State& state, const std::string& engine, int n) {
    auto it = g_files.find(engine + "/" + std::to_string(n));
    if (it == g_files.end()) {
        state.SkipWithError("no file (insert run skipped)");
        return;
    }
    size_t got = 0;
    double total = 0;
    for (auto _ : state) total += timed([&] { got += it->second->scan(); });
    // Each scan must meet all n records: two iterations over 1,000,000 have to give 2,000,000.
    if (got != size_t(n) * state.iterations()) state.SkipWithError("scan missed records");
    state.SetItemsProcessed(int64_t(got));
    g_rates["scan 1M (records/s)"][engine] = double(got) / total;
}

// ----- several processes -----

constexpr int kSharedRecords = 100'000;
constexpr int kProcesses = 4;
constexpr int kSharedOpsEach = 40'000;
constexpr int kDurableEach = 150;

// Runs work(id) in kProcesses forked children at once and returns the seconds from the start
// signal to the last one's end; a child that fails makes the figure 0.
double inProcesses(const std::function<bool(int)>& work) {
    // Two pipes make the start line. Each child writes a byte to ready and then blocks reading go;
    // the parent collects one byte per child before it starts the clock, so forking is not
    // measured, while opening the file inside work is.
    int ready[2], go[2];
    if (pipe(ready) || pipe(go)) throw std::runtime_error("pipe");
    std::vector<pid_t> kids;
    for (int id = 0; id < kProcesses; ++id) {
        pid_t pid = fork();
        if (pid == 0) {
            char c = 'r';
            bool ok = write(ready[1], &c, 1) == 1 && read(go[0], &c, 1) == 1;
            ok = ok && work(id);
            // The child must not return into the parent's code or run its destructors, as those
            // would close the inherited engine and delete the file the others are using.
            _exit(ok ? 0 : 1);
        }
        kids.push_back(pid);
    }
    char c;
    for (int i = 0; i < kProcesses; ++i)
        if (read(ready[0], &c, 1) != 1) throw std::runtime_error("child");
    bool ok = true;
    double s = timed([&] {
        for (int i = 0; i < kProcesses; ++i)
            if (write(go[1], "g", 1) != 1) ok = false;
        // All the children are waited for, even after one has failed, so none is left running on
        // the file when the engine goes away.
        for (pid_t k : kids) {
            int status = 0;
            waitpid(k, &status, 0);
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    });
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    return ok ? s : 0;
}

void runMixed(benchmark::State& state, const std::string& engine,
              std::function<std::unique_ptr<Engine>()> make) {
    std::unique_ptr<Engine> e = make();
    e->insertAll(shuffledKeys(kSharedRecords, 1));
    for (auto _ : state) {
        double s = inProcesses([&](int id) {
            e->openInChild();
            // The four children get the seeds 1, 7920, 15839 and 23758, so their sequences differ
            // from one another but are the same for each engine.
            std::mt19937 rng(unsigned(id) * 7919u + 1);
            for (int i = 0; i < kSharedOpsEach; ++i) {
                // The key is drawn from the multiples of 3 that insertAll stored, so a find or
                // rewrite that fails is a real failure. One draw in five, on average, becomes a
                // rewrite.
                int32_t k = int32_t(rng() % kSharedRecords) * 3;
                bool ok = rng() % 5 == 0 ? e->rewrite(k, i) : e->find(k);
                if (!ok) return false;
            }
            return true;
        });
        if (s == 0) state.SkipWithError("a process failed");
        state.SetIterationTime(s > 0 ? s : 1);
        // 4 processes of 40,000 operations make 160,000, so a run of 2 seconds gives 80,000
        // operations a second. A failed run stores 0, which figure prints as a dash.
        g_rates["4 processes, 80% finds 20% rewrites (ops/s)"][engine] =
            s > 0 ? double(kProcesses) * kSharedOpsEach / s : 0;
    }
}

// Adds records one change each, every change synced to disk: one process, then four at once
// (each with keys of its own), where a store that commits a group of processes' changes with one
// sync gains.
void runDurable(benchmark::State& state, const std::string& engine,
                std::function<std::unique_ptr<Engine>()> make) {
    std::unique_ptr<Engine> e = make();
    for (auto _ : state) {
        bool ok = true;
        double one = timed([&] {
            for (int i = 0; i < kDurableEach; ++i) ok = ok && e->insertOne(i);
        });
        double four = inProcesses([&](int id) {
            e->openInChild();
            for (int i = 0; i < kDurableEach; ++i)
                if (!e->insertOne((id + 1) * 1'000'000 + i)) return false;
            return true;
        });
        if (!ok || four == 0) state.SkipWithError("an insert failed");
        // The library's own time covers only the single process; the figure for four processes is
        // found only in g_rates.
        state.SetIterationTime(one);
        g_rates["durable inserts, one process (records/s)"][engine] = ok ? kDurableEach / one : 0;
        g_rates["durable inserts, 4 processes (records/s)"][engine] =
            four > 0 ? double(kProcesses) * kDurableEach / four : 0;
    }
}

void registerShared() {
    using IE = IsamEngine;
    std::vector<std::pair<std::string, std::function<std::unique_ptr<Engine>()>>> mixed, durable;
    mixed.push_back({"isam", [] { return std::make_unique<IE>("mixed-isam", IE::Insert::kBatched); }});
    durable.push_back(
        {"isam-durable", [] { return std::make_unique<IE>("durable-isam", IE::Insert::kPerRecord, true); }});
#ifdef HAVE_BDB
    mixed.push_back({"bdb-1k-locking", [] { return std::make_unique<BdbEngine>("mixed-bdb", 1024, true); }});
#endif
#ifdef HAVE_SQLITE
    using SE = SqliteEngine;
    mixed.push_back(
        {"sqlite-wal", [] { return std::make_unique<SE>("mixed-sqlite", SE::Mode::kWalNoSync); }});
    durable.push_back(
        {"sqlite-wal-full", [] { return std::make_unique<SE>("durable-sqlite", SE::Mode::kWalFull); }});
#endif
    using Run = void (*)(benchmark::State&, const std::string&, std::function<std::unique_ptr<Engine>()>);
    for (auto [group, engines, run] : {std::tuple{"mixed/4-processes/", &mixed, Run(runMixed)},
                                       std::tuple{"durable/", &durable, Run(runDurable)}})
        for (auto& [name, make] : *engines) {
            // Structured bindings cannot be captured portably by a lambda, so they are copied to
            // plain variables first. The lambda captures by value because it runs from main, long
            // after the local vectors are gone.
            std::string n = name;
            auto m = make;
            auto r = run;
            benchmark::RegisterBenchmark((group + n).c_str(), [=](benchmark::State& s) { r(s, n, m); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
}

void registerAll() {
    auto refs = references();
    using IE = IsamEngine;
    struct Maker {
        std::string name;
        std::function<std::unique_ptr<Engine>(const std::string&)> make;
    };
    std::vector<Maker> big;
    big.push_back(
        {"isam", [](const std::string& n) { return std::make_unique<IE>(n, IE::Insert::kPerRecord); }});
    big.push_back(
        {"isam-batched", [](const std::string& n) { return std::make_unique<IE>(n, IE::Insert::kBatched); }});
    for (auto& r : refs) big.push_back({r.name, r.make});

    for (int n : {kBig, kSmall}) {
        std::string test = n == kBig ? "insert 1M random (records/s)" : "insert 100k random (records/s)";
        for (auto& m : big) {
            // The finds and scans use the file of the plain isam run, so the batched variant is
            // needed only for the large insert figure.
            if (n == kSmall && m.name == "isam-batched") continue;
            // Engine and size together name the file, as in lmdb-100000, so files of both sizes
            // can exist side by side.
            std::string fileName = m.name + "-" + std::to_string(n);
            auto make = [m, fileName] { return m.make(fileName); };
            benchmark::RegisterBenchmark(("insert/" + std::to_string(n) + "/" + m.name).c_str(),
                                         [=](benchmark::State& s) { runInsert(s, m.name, make, n, test); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    // The cast holds only for an IsamEngine, so this preparation may be given only to runs whose
    // engine name is isam; the references get nullptr.
    auto isamMode = [](IE::Sharing s) { return [s](Engine& e) { static_cast<IE&>(e).setSharing(s); }; };
    for (int n : {kBig, kSmall}) {
        std::string test = n == kBig ? "find 1M (finds/s)" : "find 100k (finds/s)";
        std::vector<std::pair<std::string, std::function<void(Engine&)>>> finders = {
            {"isam", isamMode(IE::Sharing::kSharedWithAnotherProcess)}};
        for (auto& r : refs)
            if (r.name != "lmdb-1-per-txn") finders.push_back({r.name, nullptr});
        for (auto& [name, prep] : finders) {
            std::string engine = name, label = name == "isam" ? "isam-shared" : name;
            auto p = prep;
            benchmark::RegisterBenchmark(("find/" + std::to_string(n) + "/" + label).c_str(),
                                         [=](benchmark::State& s) {
                                             runFinds(s, engine, n, test, p);
                                             // runFinds files its rate under isam because that
                                             // name also finds the file. The rate is moved to
                                             // isam-shared here, and to isam-alone below, so the
                                             // two modes do not overwrite each other.
                                             if (engine == "isam")
                                                 g_rates[test]["isam-shared"] = g_rates[test]["isam"],
                                                 g_rates[test].erase("isam");
                                         })
                ->MinTime(0.5);
        }
        // Registered after the shared run, this one ends the partner process and leaves the file
        // open in exclusive mode, and the scan registered further down then uses it that way.
        benchmark::RegisterBenchmark(("find/" + std::to_string(n) + "/isam-alone").c_str(),
                                     [=](benchmark::State& s) {
                                         runFinds(s, "isam", n, test, isamMode(IE::Sharing::kExclusive));
                                         g_rates[test]["isam-alone"] = g_rates[test]["isam"];
                                         g_rates[test].erase("isam");
                                     })
            ->MinTime(0.5);
    }
    std::vector<std::string> scanners = {"isam"};
    for (auto& r : refs)
        if (r.name != "lmdb-1-per-txn") scanners.push_back(r.name);
    for (auto& name : scanners)
        benchmark::RegisterBenchmark(("scan/1000000/" + name).c_str(),
                                     [=](benchmark::State& s) { runScan(s, name, kBig); })
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
}

// Looks up without operator[], so asking for an engine that was not built or run adds no empty
// entry. The 0 it returns stands for no figure.
double rate(const std::string& test, const std::string& engine) {
    auto t = g_rates.find(test);
    if (t == g_rates.end()) return 0;
    auto e = t->second.find(engine);
    return e == t->second.end() ? 0 : e->second;
}

// Picks the unit by size: 2,500,000 becomes 2.50 M/s, 45,300 becomes 45 k/s and 9,999 stays 9999
// /s. Zero or less means no measurement and gives a dash.
std::string figure(double r) {
    char b[32];
    if (r <= 0) return "-";
    if (r >= 1e6)
        std::snprintf(b, sizeof b, "%.2f M/s", r / 1e6);
    else if (r >= 1e4)
        std::snprintf(b, sizeof b, "%.0f k/s", r / 1e3);
    else
        std::snprintf(b, sizeof b, "%.0f /s", r);
    return b;
}

// One line of a goal table: our figure, the references, and our figure over the one the goal
// names, beside the goal.
void goalRow(const char* what, double ours, std::vector<double> refs, double against, const char* goal) {
    std::printf("| %-52s | %10s |", what, figure(ours).c_str());
    for (double r : refs) std::printf(" %10s |", figure(r).c_str());
    char ratio[16] = "-";
    if (ours > 0 && against > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", ours / against);
    std::printf(" %7s | %-20s |\n", ratio, goal);
}

void printGoals() {
    // These strings must match, letter for letter, the test names under which the runs stored
    // their rates.
    const std::string f1 = "find 1M (finds/s)", sc = "scan 1M (records/s)",
                      in = "insert 1M random (records/s)";
    std::printf("\nKeyed store, 1,000,000 records of 100 bytes, integer key (one run)\n");
    std::printf("| %-52s | %10s | %10s | %10s | %10s | %10s | %10s | %7s | %-20s |\n", "test", "ours",
                "BDB 1 KB", "BDB lock", "LMDB", "LMDB 1/txn", "SQLite", "ratio", "goal");
    double lmdbFind = rate(f1, "lmdb"), bdbLockFind = rate(f1, "bdb-1k-locking"),
           bdbScan = rate(sc, "bdb-1k"), lmdbInsert = rate(in, "lmdb");
    goalRow("random finds, one process", rate(f1, "isam-alone"),
            {rate(f1, "bdb-1k"), bdbLockFind, lmdbFind, 0, rate(f1, "sqlite")}, lmdbFind, ">= 1x LMDB");
    goalRow("random finds, file shared with a second process", rate(f1, "isam-shared"),
            {0, bdbLockFind, 0, 0, 0}, bdbLockFind, ">= 1.5x BDB locking");
    goalRow("full scan in key order", rate(sc, "isam"),
            {bdbScan, rate(sc, "bdb-1k-locking"), rate(sc, "lmdb"), 0, rate(sc, "sqlite")}, bdbScan,
            ">= 2x BDB 1 KB");
    goalRow("inserts in random order, one acknowledged change each", rate(in, "isam"),
            {rate(in, "bdb-1k"), rate(in, "bdb-1k-locking"), lmdbInsert, rate(in, "lmdb-1-per-txn"), 0},
            lmdbInsert, ">= 1x LMDB (1000/txn)");
    goalRow("the same, 1000 records a change", rate(in, "isam-batched"),
            {0, 0, lmdbInsert, 0, rate(in, "sqlite")}, lmdbInsert, "");
    std::printf(
        "(BDB without an environment takes no locks and keeps no log; LMDB without sync; SQLite\n"
        " with synchronous=OFF and 1000 rows a transaction; ratio: ours over the goal's reference)\n");

    const std::string mx = "4 processes, 80% finds 20% rewrites (ops/s)";
    std::printf("\nShared file, %d processes, %d records, %d operations each\n", kProcesses, kSharedRecords,
                kSharedOpsEach);
    std::printf("| %-52s | %10s | %10s | %10s | %7s | %7s |\n", "test", "ours", "BDB lock", "SQLite WAL",
                "x BDB", "x SQLite");
    double ours = rate(mx, "isam"), bdb = rate(mx, "bdb-1k-locking"), lite = rate(mx, "sqlite-wal");
    std::printf("| %-52s | %10s | %10s | %10s | %6.2fx | %6.2fx |\n", "80% finds, 20% rewrites, total",
                figure(ours).c_str(), figure(bdb).c_str(), figure(lite).c_str(), bdb > 0 ? ours / bdb : 0,
                lite > 0 ? ours / lite : 0);

    std::printf("\nEvery change synced to disk (%d records a process)\n", kDurableEach);
    std::printf("| %-52s | %10s | %10s | %7s |\n", "test", "durable", "SQLite FULL", "ratio");
    for (const char* t :
         {"durable inserts, one process (records/s)", "durable inserts, 4 processes (records/s)"}) {
        double o = rate(t, "isam-durable"), q = rate(t, "sqlite-wal-full");
        std::printf("| %-52s | %10s | %10s | %6.2fx |\n", t, figure(o).c_str(), figure(q).c_str(),
                    q > 0 ? o / q : 0);
    }
    std::printf("(SQLite in WAL mode with synchronous=FULL: one sync a transaction)\n");
}

void printSummary() {
    std::printf("\n%-32s %14s %14s\n", "test / engine", "ops/s", "x bdb-1k");
    for (auto& [test, engines] : g_rates) {
        std::printf("%s\n", test.c_str());
        // count comes before the lookup because operator[] would add a bdb-1k row to a test that
        // has none. Such tests, the ones with several processes among them, show a dash for the
        // ratio.
        double base = engines.count("bdb-1k") ? engines["bdb-1k"] : 0;
        for (auto& [engine, rate] : engines) {
            if (base > 0)
                std::printf("  %-30s %14.0f %13.2fx\n", engine.c_str(), rate, rate / base);
            else
                std::printf("  %-30s %14.0f %14s\n", engine.c_str(), rate, "-");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs are executed in the order of registration, so the inserts registered first here fill
    // g_files before the finds and scans need it.
    registerAll();
    registerShared();
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    printGoals();
    // The engines go before the directory: their destructors close the handles, stop any partner
    // process and remove their own files.
    g_files.clear();
    std::filesystem::remove_all(workDir());
    benchmark::Shutdown();
    return 0;
}
