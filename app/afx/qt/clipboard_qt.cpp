/*
 * Puts this program's copies on the Qt clipboard and reads back what it or another program left
 * there, with numbered formats on one side and MIME types on the other. setContents turns the
 * items into one set of MIME data marked with the process id; viewData looks a format up in the
 * current data, and isFormatAvailable runs that same lookup. Images travel as packed DIBs, with a
 * BMP file offered beside them and built on request. Names given to registerFormat fill the two
 * maps that typeOf relies on, so a private format must be registered before it is put or read.
 */
#include "app/afx/afx_clipboard.h"

#include "platform/clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <cstring>
#include <map>
#include <string>

#include <unistd.h>

namespace {

const char OWNER_TYPE[] = "application/x-lensworks-owner";
const char RAW_DIB_TYPE[] = "application/x-lensworks-dib";
const char BMP_TYPE[] = "image/bmp";
const char TEXT_TYPE[] = "text/plain";
const char METAFILE_TYPE[] = "image/x-emf";
constexpr int BMP_FILE_HEADER = 14;

QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Writes the low count bytes of value, lowest first, as BMP headers want them: 54 in 4 bytes
// becomes 36 00 00 00 in hex. The array must already reach that far.
void putLE(QByteArray &to, int at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        to[at + i] = char(value >> (8 * i));
}

// A BMP file of a packed DIB: the file header names where the rows begin.
QByteArray bmpFileOf(const std::vector<uint8_t> &dib)
{
    QByteArray file(BMP_FILE_HEADER, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putLE(file, 2, uint32_t(dib.size() + BMP_FILE_HEADER), 4);
    // The rows follow the file header, the DIB's own header and a colour table of 4-byte entries.
    // A 24-bit DIB with a 40-byte header and no table gives 14 + 40 = 54. For 8 bits a count of 0
    // means the full 256 entries, so 14 + 40 + 1024 = 1078.
    uint32_t rows = BMP_FILE_HEADER;
    if (dib.size() >= 40) {
        const uint32_t header = uint32_t(dib[0]) | uint32_t(dib[1]) << 8 | uint32_t(dib[2]) << 16 |
                                uint32_t(dib[3]) << 24;
        const uint32_t bits = uint32_t(dib[14]) | uint32_t(dib[15]) << 8;
        uint32_t used = uint32_t(dib[32]) | uint32_t(dib[33]) << 8 | uint32_t(dib[34]) << 16 |
                        uint32_t(dib[35]) << 24;
        if (used == 0 && bits <= 8)
            used = 1u << bits;
        rows += header + used * 4;
    }
    putLE(file, 10, rows, 4);
    return file + bytesOf(dib);
}

// A 24-bit packed DIB of an image another program left.
std::vector<uint8_t> dibOfImage(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int64_t w = image.width(), h = image.height();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and fill 16. The 64-bit
    // arithmetic keeps the size test below from overflowing, and a null image has width 0 and
    // gives an empty result.
    const int64_t stride = (w * 3 + 3) / 4 * 4;
    if (w <= 0 || h <= 0 || 40 + stride * h > INT32_MAX)
        return {};
    std::vector<uint8_t> dib(size_t(40 + stride * h), 0);
    auto put = [&dib](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0, 40);
    put(4, uint32_t(w));
    put(8, uint32_t(h));
    dib[12] = 1;
    dib[14] = 24;
    for (int64_t y = 0; y < h; ++y) {
        const uchar *in = image.constScanLine(int(y));
        // A positive height in the header means the bottom row comes first, so image row 0 lands
        // in the last row of the DIB. Red and blue change places below because a DIB stores blue
        // first.
        uint8_t *out = dib.data() + 40 + (h - 1 - y) * stride;
        for (int64_t x = 0; x < w; ++x) {
            out[x * 3] = in[x * 3 + 2];
            out[x * 3 + 1] = in[x * 3 + 1];
            out[x * 3 + 2] = in[x * 3];
        }
    }
    return dib;
}

// What this program puts on the clipboard.  The BMP file other programs
// read is made from the packed DIB only when one asks for it, and items
// with the same bytes share one array, so a large copy costs one copy of
// its bytes.
class ENGINE_MIME_DATA : public QMimeData {
public:
    QByteArray dib;

protected:
    QVariant retrieveData(const QString &type, QMetaType kind) const override
    {
        // The BMP is never stored with setData, so this method, hasFormat and formats must agree:
        // all three offer it exactly when dib is not empty.
        if (type == BMP_TYPE && !dib.isEmpty())
            return bmpFileOf(std::vector<uint8_t>(dib.begin(), dib.end()));
        return QMimeData::retrieveData(type, kind);
    }

public:
    bool hasFormat(const QString &type) const override
    {
        return (type == BMP_TYPE && !dib.isEmpty()) || QMimeData::hasFormat(type);
    }
    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        if (!dib.isEmpty())
            all.append(BMP_TYPE);
        return all;
    }
};

class DESKTOP_CLIPBOARD : public CLIPBOARD {
public:
    uint32_t registerFormat(const char *name) override
    {
        if (name == nullptr || *name == '\0')
            return 0;
        auto found = registered.find(name);
        if (found != registered.end())
            return found->second;
        // Nothing is taken out of the map, so its size gives the next free number: the third name
        // gets CLIPBOARD_FIRST_PRIVATE + 2. Both maps must be filled together.
        const uint32_t number = CLIPBOARD_FIRST_PRIVATE + uint32_t(registered.size());
        registered.emplace(name, number);
        names.emplace(number, name);
        return number;
    }
    bool setContents(const std::vector<CLIPBOARD_ITEM> &items) override
    {
        auto *data = new ENGINE_MIME_DATA;
        data->setData(OWNER_TYPE, ownerMark());
        // The last array put, lent to an item of the same bytes.
        QByteArray last;
        // Only the latest array is compared, so equal items share one when no different item
        // handled here comes between them. Returning it copies no bytes, as QByteArray shares them
        // until one side changes.
        auto shared = [&last](const std::vector<uint8_t> &bytes) {
            if (size_t(last.size()) != bytes.size() ||
                (!bytes.empty() && std::memcmp(last.constData(), bytes.data(), bytes.size()) != 0))
                last = bytesOf(bytes);
            return last;
        };
        for (const CLIPBOARD_ITEM &item : items) {
            if (item.format == CLIPBOARD_IMAGE) {
                data->dib = shared(item.bytes);
                data->setData(RAW_DIB_TYPE, data->dib);
            } else if (item.format == CLIPBOARD_TEXT) {
                std::string text(item.bytes.begin(), item.bytes.end());
                // The MIME text ends before the first NUL; viewData puts a closing one back.
                text = text.substr(0, text.find('\0'));
                data->setData(TEXT_TYPE, QByteArray::fromStdString(text));
            } else if (QString type = typeOf(item.format); !type.isEmpty()) {
                data->setData(type, shared(item.bytes));
            }
        }
        // The clipboard takes ownership of data, so nothing here deletes it.
        QApplication::clipboard()->setMimeData(data);
        return true;
    }
    bool clear() override
    {
        // The mark is put even when clearing, so isOwnedByThisProgram still answers true
        // afterwards.
        auto *data = new QMimeData;
        data->setData(OWNER_TYPE, ownerMark());
        QApplication::clipboard()->setMimeData(data);
        return true;
    }
    bool isFormatAvailable(uint32_t format) override
    {
        std::vector<uint8_t> ignored;
        return viewData(format, &ignored);
    }
    // The bytes are emptied first and stay empty whenever the answer is false.
    bool viewData(uint32_t format, std::vector<uint8_t> *bytes) override
    {
        bytes->clear();
        const QMimeData *data = QApplication::clipboard()->mimeData();
        if (data == nullptr)
            return false;
        auto take = [bytes](const QByteArray &array) {
            bytes->assign(array.begin(), array.end());
            return true;
        };
        if (format == CLIPBOARD_IMAGE) {
            // This program's own DIB comes first because it is byte for byte what was put; any
            // other image is converted to 24 bits.
            if (data->hasFormat(RAW_DIB_TYPE))
                return take(data->data(RAW_DIB_TYPE));
            if (data->hasImage()) {
                *bytes = dibOfImage(qvariant_cast<QImage>(data->imageData()));
                return !bytes->empty();
            }
            return false;
        }
        if (format == CLIPBOARD_TEXT) {
            if (!data->hasText())
                return false;
            take(data->text().toLocal8Bit());
            bytes->push_back(0);
            return true;
        }
        if (format == CLIPBOARD_METAFILE)
            return data->hasFormat(METAFILE_TYPE) && take(data->data(METAFILE_TYPE));
        const QString type = typeOf(format);
        return !type.isEmpty() && data->hasFormat(type) && take(data->data(type));
    }
    bool isOwnedByThisProgram() override
    {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        return data != nullptr && data->data(OWNER_TYPE) == ownerMark();
    }

private:
    // The process id also tells this run from a second running instance of the same program.
    static QByteArray ownerMark() { return QByteArray::number(qint64(::getpid())); }
    // A number that was never registered gives an empty type, which setContents skips and viewData
    // answers with false. The name LENS_DATA gives application/x-lensworks-lens-data.
    QString typeOf(uint32_t format) const
    {
        auto found = names.find(format);
        if (found == names.end())
            return {};
        return QString("application/x-lensworks-") + QString::fromStdString(found->second).toLower().replace('_', '-');
    }

    std::map<std::string, uint32_t> registered;
    std::map<uint32_t, std::string> names;
};

} // namespace

CLIPBOARD *AfxDesktopClipboard()
{
    // Built on the first call and kept until the process ends, so registered numbers hold for
    // every caller. The caller must not delete it.
    static DESKTOP_CLIPBOARD clipboard;
    return &clipboard;
}
