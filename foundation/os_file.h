// One disk file as the library sees it: a byte-exact stream over a path,
// opened and closed with nesting counts so that several users of one file
// can open and close it independently, read and written at absolute byte
// offsets.  Static utilities work on paths alone: existence, sizes, folders,
// renaming, unique names, block copies and the sub-file walk of a container
// file.
//
// Failures that come from the operating system are shown to the user at
// once (string-table messages 4014 and 4068 to 4071, through the session)
// and then reported with the silent code 10000, so that callers unwind
// without a second message.  Mistakes of the caller are reported with codes
// of the block -1500.
//
// The stream keeps its failed state: once an open, read or write has
// failed, every later read, write and close of the same object fails too,
// until the object is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "platform/binary_stream.h"

class FILE_COMMIT_WINDOW;
class FILE_WRITE_LOCK;
class TY_PATH;

// String-table messages shown by the file operations.
constexpr int32_t MSG_FILE_ALREADY_OPEN = 4014;
constexpr int32_t MSG_VOLUME_FULL = 4068;
constexpr int32_t MSG_FILE_NOT_CLOSED = 4069;
constexpr int32_t MSG_FILE_NOT_READ = 4070;
constexpr int32_t MSG_FILE_NOT_CREATED = 4071;

// A block copy that does not lie inside its files.
constexpr int32_t ERR_BLOCK_OUTSIDE = -1525;

class OS_FILE {
public:
    // Access flags of accessDiskFile.
    static constexpr int32_t ACCESS_CREATE = 1;
    static constexpr int32_t ACCESS_READ = 2;
    static constexpr int32_t ACCESS_UPDATE = 3;
    // The chunk of the block copies.
    static constexpr int32_t COPY_CHUNK = 16384;
    // Longest suffix (name buffer text and extension) of makeUniqueFileName.
    static constexpr size_t UNIQUE_SUFFIX_MAX = 22;

    // Without a path (an embedding class gives one later with changePath).
    OS_FILE();
    // Takes its own copy of the path.
    explicit OS_FILE(const TY_PATH *path_ptr);
    virtual ~OS_FILE();
    OS_FILE(const OS_FILE &) = delete;
    OS_FILE &operator=(const OS_FILE &) = delete;

    Boolean isOpen() const { return stream.isOpen(); }
    Boolean isWritable() const { return writable; }
    int32_t viewOpenCount() const { return openCount; }
    int32_t viewAccessCount() const { return accessCount; }
    int32_t viewBytesWritten() const { return bytesWritten; }
    void viewPath(TY_PATH **out) const { *out = path; }
    TY_PATH *viewPath() const { return path; }

    // Opening and closing, with nesting counts.
    void create();
    void openRead();
    void openWrite();
    void accessDiskFile(int32_t access_flag);
    void close();
    // Ends write access but keeps the file open for reading.
    void release();
    // Deletes the file on disk when no open is outstanding; an open file is
    // a misuse and only warned about.
    void removeDiskFile();

    // Reads length bytes at offset; a file that is not open is opened for
    // reading first, without counting an open.  With feedback false a
    // failure is only reported, not shown.
    void readWithOrWithoutFeedBack(int32_t offset, int32_t length, char *buffer, Boolean feedback);
    void read(int32_t offset, int32_t length, char *buffer);
    // Writes length bytes at offset; a file open for reading only is
    // reopened for update without counting an open.
    void write(int32_t offset, int32_t length, const char *data);
    // On an open file, writes one zero byte at aLength - 1: a shorter file
    // grows to aLength bytes, a longer one keeps its length.
    void SetLength(int32_t aLength);
    // The length of the open file; 0 when not open, -1 when the stream has
    // failed.
    int32_t viewLength();
    // The length in bytes whatever its size (viewLength answers -1 past
    // 2 GiB); 0 when the file is not open, -1 when it cannot be read.
    int64_t viewLength64();
    // Makes the bytes written so far durable, unless the file is not
    // durable; a failure is reported (-1523) like other write failures.
    void syncToDisk();
    // Durable files flush at syncToDisk (the default), and the containers
    // over them flush their journals and folders.  A file in a scratch
    // folder (platform/file_system.h) is never durable, whoever opens it:
    // the folder it lives in decides, not each caller.  setDurable(FALSE)
    // turns a single file's flushes off as well.
    void setDurable(Boolean on) { durable = on; }
    Boolean isDurable() const;

    // One writer per file: a counted advisory write lock on the disk file,
    // shared by every user of this object.  FALSE (reporting nothing) when
    // another holder, in this process or another, has the file.
    Boolean takeWriteLock();
    void dropWriteLock();
    Boolean holdsWriteLock() const { return writeLockCount > 0; }

    // The commit window of the disk file (platform/file_lock.h).  A writer
    // holds it from before its first overwrite of a commit until the
    // commit point (counted, for nested users); a reader holds it while it
    // reads bytes a commit may overwrite.  Each waits for the other side
    // and answers FALSE (reporting nothing) when the wait runs out.  Inside
    // the writer's window, reading needs no window of its own.
    Boolean beginCommitWindow();
    void endCommitWindow();
    Boolean beginReadWindow();
    void endReadWindow();
    Boolean isInCommitWindow() const { return windowCount > 0; }

    // Reads length bytes without showing or reporting anything.  On success
    // hands out the buffer and sets the flag; on failure the flag stays
    // false.  A stream this call opened is closed again.
    void probeRead(int32_t length, char **out_buffer, char *buffer, Boolean *is_read);

    // The start offset of the sub-file with the identifier in this
    // container file, or -1.  A chain that does not move forward or leaves
    // the 32-bit range is damaged: -1520 and -1.
    int32_t fileOffsetWithOrWithoutFeedBack(int32_t file_id, Boolean feedBack);
    int32_t fileOffset(int32_t file_id) { return fileOffsetWithOrWithoutFeedBack(file_id, TRUE); }

    // Whether something exists at the path; reports nothing.
    static Boolean exists(const TY_PATH *path);
    static void exists(const TY_PATH *path, Boolean *does_exist);
    // The size of the file at the path: -1512 when nothing is there, -1513
    // when it does not fit 31 bits.
    static void viewSize(const TY_PATH *path, int32_t *size);
    // The flag tells whether the folder existed; when it did not it is
    // created.  Something else in the way, or a folder the system will not
    // make (missing parent, no permission), shows message 4071 and aborts
    // silently.  No path does nothing.
    static void createDirectory(const TY_PATH *path, Boolean *did_exist);
    // Deletes the plain files of a folder (subfolders untouched), or the
    // file at the path.
    static void removeDirContent(TY_PATH *dir_path);
    static void _removeDirContent(TY_PATH *dir_path_ptr);
    // Deletes every plain file of a folder tree (the folders stay), or the
    // file at the path.
    static void removeDirectory(TY_PATH *path);
    // Copies a file, or the plain files of a folder tree, never replacing a
    // file that exists at the destination.
    static void copyDirectory(TY_PATH *source, TY_PATH *destination);

    // Moves the file to the new path (across file systems too) and takes the
    // new path as its own.  A failed move keeps the old path: FALSE.
    Boolean renameTo(const TY_PATH *new_path);
    // As renameTo within one folder, replacing a file of the new name in
    // one step (a crash leaves the old file or this one under it).
    Boolean replaceTo(const TY_PATH *new_path);
    // renameTo on a temporary object for the path.
    static Boolean renameFile(const TY_PATH *path, const char *new_name);
    // Makes the object use another path, reopening an open file there in
    // the same mode; the old file is deleted when asked, once the new one is
    // open.  When the new path cannot be opened the old path stays.  A
    // holder of the write lock takes it on the new file first (-1524 when
    // another writer has it).
    void changePath(const TY_PATH *new_path, Boolean delete_old);
    // Puts into `name` (a buffer of name_size bytes holding a suffix) a
    // file name of digits, the suffix and the extension that no file in the
    // folder had, and creates that file empty so that nobody else takes the
    // name.  A suffix longer than UNIQUE_SUFFIX_MAX or a result that does
    // not fit the buffer is refused (-1522); no free name after many tries
    // is -1521.
    static void makeUniqueFileName(const TY_PATH *folder, char *name, size_t name_size,
                                   const char *extension);

    // Copies length bytes at source offset of the file at one path to the
    // destination offset of the file at another, which is created (emptied)
    // first; after a failure the destination is deleted.
    static void copyFileBlock(const TY_PATH *source, int32_t source_offset, const TY_PATH *destination,
                              int32_t destination_offset, int32_t length);
    // Copies a block between two files, or within one (overlapping ranges
    // are copied as if through a buffer).  A negative offset, or a block
    // that reaches past the end of the source, is refused before anything
    // is written (ERR_BLOCK_OUTSIDE); a failed read or write shows 4070 or
    // 4068 and is the silent code 10000.
    static void copyBlock(OS_FILE *src_file_ptr, OS_FILE *dest_file_ptr, int32_t src_offset,
                          int32_t dest_offset, int32_t block_size);
    static void copyBlock(OS_FILE *file_ptr, int32_t src_offset, int32_t dest_offset, int32_t block_size);
    // Reads a block of the file at a path through a temporary object.
    static void readFileBlock(int32_t offset, int32_t length, char *buffer, const TY_PATH *path);

private:
    const char *pathText() const;
    // Opens the stream in a mode; false after a failure.
    bool openStream(STREAM_MODE mode);
    // Closes a writing or reading stream before it is opened in another
    // mode; shows 4069 and reports on failure.
    bool closeForReopen(const char *where);
    void takeMovedName(const TY_PATH *new_path, const char *where);
    static void copyChunks(OS_FILE *source, OS_FILE *destination, int32_t src_offset,
                           int32_t dest_offset, int32_t block_size, const char *where);

    TY_PATH *path = nullptr;
    BINARY_STREAM stream;
    Boolean writable = FALSE;
    int32_t openCount = 0;
    int32_t accessCount = 0;
    int32_t bytesWritten = 0;
    Boolean durable = TRUE;
    FILE_WRITE_LOCK *writeLock = nullptr;
    int32_t writeLockCount = 0;
    FILE_COMMIT_WINDOW *window = nullptr;
    int32_t windowCount = 0;   // nested commit windows
    int32_t readCount = 0;     // nested read windows
};
