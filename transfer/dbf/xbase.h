#pragma once
// dBase III table engine: one table file (.DBF), its optional memo file
// (.DBT), one current record held in a buffer. Text values are UTF-8; the
// file holds them as bytes of its code page: the one its ".cpg" file or its
// language-driver byte names, else the ANSI code page (common/ansi.h).
//
//   TXBase t; t.SetFilename(path); t.Open();
//   for (t.GotoBOF(); !t.Eof(); t.GotoNext()) use(t.GetFieldByName("KODA"));
//
// Open refuses a file it cannot read whole (EXBaseException::reason says
// why); the moves skip records flagged deleted, as other dBase tools do.
// The reading of field texts as numbers, dates and logicals is in dbfValues.h.
#include "common/ansi.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class EXBaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    EXBaseException(const std::string &message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason))
    {
    }
    // Why a table was refused at open, a few words for the user ("ne obstaja",
    // "ni datoteka dBase", ...); empty for every other error.
    const std::string &reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

enum class TFieldType { xbfUnknown, xbfChar, xbfDate, xbfNumber, xbfLogic, xbfMemo };

class TXBase {
public:
    using TXBChangeEvent = std::function<void(TXBase &Sender, bool &Allowed)>;
    using TXBDeleteEvent = std::function<void(TXBase &Sender, bool &Allowed)>;
    using TNotifyEvent = std::function<void(TXBase &Sender)>;

    static constexpr int MaxFields = 128;
    static constexpr int MaxRecordLen = 4800;

    TXBase();
    // Never writes a pending change of the buffer (posted records are on disk).
    ~TXBase();
    TXBase(const TXBase &) = delete;
    TXBase &operator=(const TXBase &) = delete;

    // Properties
    const std::string &Filename() const { return FFileName; }
    void SetFilename(std::string_view name);
    bool Active() const { return FActive; }
    void SetActive(bool on);
    bool AutoUpDate() const { return FAutoUpdate; }
    void SetAutoUpDate(bool on) { FAutoUpdate = on; }
    bool DebugErr() const { return FDebugErr; }
    void SetDebugErr(bool on) { FDebugErr = on; }
    bool Deleted() const;
    void SetDeleted(bool on);
    std::uint32_t Recno() const { return FCurrentRecord; }
    std::uint32_t RecordCount() const;
    int FieldCount() const { return NumFields; }
    int RecordLength() const;
    // Bytes of the header (descriptors included) and of the whole file, as opened.
    std::uint32_t HeaderLength() const { return hdrLen_; }
    // The version byte: 0x03 dBase III, 0x83 with its .DBT memo, 0x8B dBase IV with memo, ...
    std::uint8_t Version() const { return Header[0]; }
    std::uint64_t FileLength() const { return fileSize_; }
    bool Bof() const { return FCurrentRecord < 2; }
    bool Eof() const { return FCurrentRecord > RecordCount(); }
    bool LastRec() const { return FCurrentRecord == RecordCount(); }
    bool Modified() const { return FModified; }
    // GotoBOF, GotoNext, GotoPrev, GotoEOF and Seek pass over records
    // flagged deleted (on unless switched off); GotoRecord goes to any record.
    bool SkipDeleted() const { return skipDeleted_; }
    void SetSkipDeleted(bool on) { skipDeleted_ = on; }
    // The code page the field texts are held in, found at open.
    CodePage FileCodePage() const { return cp_; }
    const std::string &SearchField() const { return FSearchField; }
    void SetSearchField(std::string_view name) { FSearchField = name; }

    TXBChangeEvent OnChanging;
    TXBDeleteEvent OnDeleting;
    TNotifyEvent OnAppended;
    // Debugging mode shows messages here instead of raising (stderr when unset).
    std::function<void(const std::string &)> OnDebugMessage;
    // Date order ('D', 'M' or 'Y') and separator of the typed date access.
    char DateOrder = 'D';
    char DateSeparator = '.';

    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // Navigation
    void GotoRecord(std::uint32_t Recnum);
    void GotoBOF() { move(1, 1); }
    void GotoNext() { move(FCurrentRecord + 1, 1); }
    void GotoEOF() { move(RecordCount(), -1); }
    void GotoPrev() { move(FCurrentRecord - 1, -1); }
    void RefreshRecord();
    // Record number found, or -1 on the end position.
    std::int64_t Seek(std::string_view key, bool fromstart);

    // Fields as text
    int GetFieldNumberFromName(std::string_view name) const;
    std::string GetFieldByName(std::string_view name) const;
    std::string FieldByName(std::string_view name) const { return GetFieldByName(name); }
    std::string GetFieldByNumber(int FieldNum) const
    {
        std::string scratch;
        std::string_view text = GetFieldView(FieldNum, scratch);
        if (text.data() != scratch.data())
            scratch.assign(text);
        return scratch;
    }
    // The text of GetFieldByNumber without a copy: a view of the record
    // buffer, or of `scratch` when the code page needs converting. Valid until
    // the next move or change of the record.
    std::string_view GetFieldView(int FieldNum, std::string &scratch) const
    {
        // Inline for reading loops: a field of up to 64 bytes of a record
        // already scanned and plain ASCII.
        if (FieldNum >= 1 && FieldNum <= NumFields && scanned_ && recAscii_) {
            const Field &f = FieldStruct[std::size_t(FieldNum - 1)];
            if (f.size - 1u < 64u)
                return std::string_view(RecordBuffer.data() + f.pos, textLength(f.pos, f.size));
        }
        return fieldView(FieldNum, scratch);
    }
    // The field's bytes as the file holds them, in its code page, without the
    // trailing blanks; valid until the next move or change of the record.
    std::string_view GetFieldBytes(int FieldNum) const;
    // The bytes are a text of the table's code page: well-formed UTF-8, or no
    // byte the windows page leaves undefined.
    bool ValidText(std::string_view bytes) const;
    void PutFieldByName(std::string_view name, std::string_view data);
    void PutFieldByName(std::string_view name, std::int64_t data);
    // A date field (D) holds eight digits YYYYMMDD: "DD.MM.YYYY" or
    // "YYYY-MM-DD", with or without a time, is written so; any other text
    // that leaves no eight digits raises error 56 and stores nothing.
    void PutFieldByNumber(int FieldNo, std::string_view text);

    // Field information
    std::string GetFieldName(int FieldNo) const;
    TFieldType GetFieldType(int FieldNo) const;
    char GetFieldTypeChar(int FieldNo) const;
    int GetFieldSize(int FieldNo) const;
    int GetFieldDecimals(int FieldNo) const;

    // Typed access
    std::string GetFieldStr(std::string_view name) const { return GetFieldByName(name); }
    std::int64_t GetFieldInt(std::string_view name) const;
    double GetFieldNum(std::string_view name) const;
    std::string GetFieldDat(std::string_view name) const;
    void UpdFieldStr(std::string_view name, std::string_view data) { PutFieldByName(name, data); }
    void UpdFieldInt(std::string_view name, std::int64_t data);
    void UpdFieldNum(std::string_view name, double data);
    void UpdFieldNum2D(std::string_view name, double data);
    void UpdFieldNum5D(std::string_view name, double data);
    void UpdFieldDat(std::string_view name, std::string_view data);

    // Records
    void AppendBlank();
    void Insert() { AppendBlank(); }
    void PostChanges();
    void Post() { PostChanges(); }
    int DBFReadRecordToBuffer(char *BUFFER, int CPT) const;

    // Memo file. A memo that cannot be read whole (no memo file, a block
    // outside it, a text cut short) raises EXBaseException naming the memo
    // file and the current record.
    std::string GetMemoData(std::uint32_t block);
    // The memo of field FieldNo of the current record; a blank field is an
    // empty text, one that holds no block number raises.
    std::string GetMemoField(int FieldNo);
    void UpdateMemoData(int FieldNo, std::string_view text);

    // Whole-file operations
    bool DBFZap(std::int64_t CPTREC);
    std::uint32_t DBFPack(int BIDON = 0);
    bool DBFCopyFile(std::string_view DBFName, std::int64_t CPTREC, bool CopyDELETED);
    bool DBFExtractStruct(std::vector<std::string> *DBFFields, bool VFIX) const;
    bool DBFCopyStruct(std::string_view DBFName) const;
    bool DBFCreate(std::string_view DBFName, const std::vector<std::string> &DBFFields) const;

    static std::string StandardDBFName(std::string_view Text);
    static std::string PadLeft(std::string_view Text, int CPT);
    static std::string PadRight(std::string_view Text, int CPT);
    static void DBFSetDateAMJ(std::uint8_t *ZAMJ3);

private:
    struct Field {
        std::uint8_t raw[32];
        std::uint32_t pos; // offset in the record, the deletion byte being 0
        std::uint8_t size;
        std::uint8_t decimals;
        std::uint8_t nameLen;
        char type;
    };

    void ReportError(int code, std::int64_t number = -1, const std::string &reason = {}) const;
    bool gotoRecord(std::uint32_t Recnum);
    void move(std::uint32_t Recnum, int step);
    void passDeleted(int step);
    [[noreturn]] void memoError(std::uint32_t block, const std::string &why) const;
    void openTable();
    void closeTable();
    // Empty when the header and the descriptors are sound, else the reason.
    std::string readHeaderInfo();
    std::string findCodePage();
    void readCurrent();
    void writeCurrent();
    bool requireOpen() const;
    const Field *field(int no) const;
    std::string_view slice(const Field &f) const;
    std::string_view fieldText(const Field &f) const; // without trailing blanks
    void putBytes(int FieldNo, std::string_view bytes);
    void updNum(int FieldNo, double data, int decimals);
    void setRecordCount(std::uint32_t n);
    void stampDate();
    void writeHeaderNow();
    bool putHeader();
    void unmapHeader();

    // Records are read through a window of consecutive records and written
    // through at once, so the file always holds what was posted.
    std::uint64_t recordOffset(std::uint32_t n) const;
    bool loadRecord(std::uint32_t n, char *dst);
    bool storeRecord(std::uint32_t n, const char *src);
    void dropWindow();
    void dropSpare(); // cuts the blank record kept after the last one
    void indexNames();

    std::string FFileName;
    std::uint32_t FCurrentRecord = 0;
    int NumFields = 0;
    bool FActive = false;
    bool FModified = false;
    bool FAutoUpdate = true;
    bool FDebugErr = false;
    bool FDBFUpdated = false;
    bool FBroken = false; // open, but its header was refused
    bool skipDeleted_ = true;
    CodePage cp_ = CodePage::Windows1250;
    std::uint8_t Header[32] = {};
    std::vector<Field> FieldStruct;
    std::vector<char> RecordBuffer;
    // Read once per record when fields are read: which bytes of the buffer
    // are above blank (bit i for byte i), and whether all are plain ASCII.
    void scanRecord() const;
    void touchRecord() { scanned_ = false; }
    // Bytes of the `size` (1 to 64) at `pos` up to the last one above blank.
    std::size_t textLength(std::size_t pos, std::size_t size) const
    {
        std::size_t word = pos / 64, shift = pos % 64;
        std::uint64_t w = textBits_[word] >> shift | (textBits_[word + 1] << 1) << (63 - shift);
        w &= ~0ull >> (64 - size);
        return w ? std::size_t(64 - std::countl_zero(w)) : 0;
    }
    std::string_view fieldView(int FieldNum, std::string &scratch) const;
    mutable bool scanned_ = false;
    mutable bool recAscii_ = true;
    mutable std::uint64_t textBits_[MaxRecordLen / 64 + 2] = {};
    std::string FSearchField;
    int DBFile = -1;
    int MemoFile = -1;
    std::string memoPath_;
    std::uint8_t DBTHeader[512] = {};
    std::uint32_t hdrLen_ = 0;
    std::uint32_t recLen_ = 0;
    std::uint64_t fileSize_ = 0;

    // The record last appended, and whether a blank record stands on disk
    // after the last counted one (the end of the file), ready for the next
    // append; cut at close, and outside the count if the process dies.
    std::uint32_t appended_ = 0;
    bool spare_ = false;
    std::vector<char> pair_;

    std::vector<char> win_;
    std::uint32_t winFirst_ = 0, winCount_ = 0, winCap_ = 0;
    // Open-addressed name -> field number (0 = empty slot), built at open.
    std::uint8_t nameSlots_[256] = {};
    // The file's first bytes mapped shared: the count of an append is stored
    // there, in the page cache at once, without a system call per record.
    std::uint8_t *headerMap_ = nullptr;
};

} // namespace vesk
