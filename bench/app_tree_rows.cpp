// The program's own tree control against Qt's tree widget, both holding
// the same 10,000 top-level rows with labels that wrap over two or three
// lines in a 300-pixel column, in one process:
//  - measure: every row's height found anew (ours: the layout forgotten,
//    then the heights of all rows; Qt's: the view's row size hint of
//    every row, which is how it lays out rows of varying height);
//  - paint: the whole 300 x 400 window drawn into an image;
//  - scroll: 50 steps of one row down, each drawn into the image.
// Rounds take the two sides in turn (which one first alternates); each
// figure is the median of the per-round ratios ours / Qt's.  Building the
// rows is outside the timed part.  The load (/proc/loadavg) is printed.
#include "app/afx/qt/peer.h"
#include "app/controls/sec_tree_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 7;
constexpr int kScrollSteps = 50;
constexpr int kWidth = 300, kHeight = 400;

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string label(int row)
{
    static const char *const words[] = {"layer",  "operation", "brightness", "lens",    "mask",   "blend",
                                        "radius", "feather",   "gradient",   "texture", "stroke", "shadow"};
    std::string text = "Step " + std::to_string(row) + ":";
    const int count = 8 + row % 9;  // two or three lines in the column
    for (int i = 0; i < count; ++i)
        text += std::string(" ") + words[(row * 7 + i * 5) % 12];
    return text;
}

// Exposes the view's own row measuring.
class MEASURED_TREE : public QTreeWidget {
public:
    using QTreeWidget::indexRowSizeHint;
};

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

struct SIDE {
    std::function<void()> measure, paint, scroll;
};

void run()
{
    // Ours: a tree on a plain parent window.
    CWnd host;
    host.Create(nullptr, "", WS_VISIBLE, {0, 0, kWidth, kHeight}, nullptr, 0);
    SECTreeCtrl ours;
    ours.Create(WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0x2 | 0x1, {0, 0, kWidth, kHeight},
                &host, 1022);
    for (int row = 0; row < kRows; ++row)
        ours.InsertItem(label(row).c_str());
    QWidget *oursWidget = ours.Peer()->widget;
    oursWidget->resize(kWidth, kHeight);

    // Qt's: the same rows, wrapped in the same font and width.
    MEASURED_TREE theirs;
    theirs.setColumnCount(1);
    theirs.header()->hide();
    theirs.setWordWrap(true);
    theirs.setUniformRowHeights(false);
    theirs.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    theirs.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    theirs.setFont(font);
    QList<QTreeWidgetItem *> items;
    for (int row = 0; row < kRows; ++row)
        items.append(new QTreeWidgetItem(QStringList{QString::fromStdString(label(row))}));
    theirs.addTopLevelItems(items);
    theirs.resize(kWidth, kHeight);
    theirs.setColumnWidth(0, kWidth - theirs.verticalScrollBar()->sizeHint().width());
    theirs.show();
    oursWidget->show();
    QApplication::processEvents();

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    int checksum = 0;
    SIDE our{
        [&] {
            ours.RecalcLayout();
            checksum += ours.GetRowsHeight(0, kRows - 1, TRUE);
        },
        [&] { oursWidget->render(&image); },
        [&] {
            ours.SetTopIndex(0);
            for (int step = 1; step <= kScrollSteps; ++step) {
                ours.SetTopIndex(step);
                oursWidget->render(&image);
            }
        },
    };
    QAbstractItemModel *model = theirs.model();
    SIDE qt{
        [&] {
            int sum = 0;
            for (int row = 0; row < kRows; ++row)
                sum += theirs.indexRowSizeHint(model->index(row, 0));
            checksum += sum;
        },
        [&] { theirs.render(&image); },
        [&] {
            theirs.verticalScrollBar()->setValue(0);
            for (int step = 1; step <= kScrollSteps; ++step) {
                theirs.verticalScrollBar()->setValue(step);
                theirs.render(&image);
            }
        },
    };
    const char *names[] = {"measure 10,000 wrapped rows", "paint the window", "scroll one row x 50 (drawn)"};
    std::vector<double> ratios[3], oursMs[3], qtMs[3];
    for (int round = 0; round < kRounds; ++round) {
        for (int op = 0; op < 3; ++op) {
            const std::function<void()> &a = op == 0 ? our.measure : op == 1 ? our.paint : our.scroll;
            const std::function<void()> &b = op == 0 ? qt.measure : op == 1 ? qt.paint : qt.scroll;
            double ta = 0, tb = 0;
            if (round % 2 == 0) {
                ta = millisecondsOf(a);
                tb = millisecondsOf(b);
            } else {
                tb = millisecondsOf(b);
                ta = millisecondsOf(a);
            }
            ratios[op].push_back(ta / tb);
            oursMs[op].push_back(ta);
            qtMs[op].push_back(tb);
        }
    }
    std::printf("SECTreeCtrl vs QTreeWidget, %d rows, %d rounds (median of per-round ratios ours/Qt)\n", kRows,
                kRounds);
    for (int op = 0; op < 3; ++op)
        std::printf("  %-30s ours %8.2f ms  Qt %8.2f ms  ratio %.2f\n", names[op], median(oursMs[op]),
                    median(qtMs[op]), median(ratios[op]));
    std::printf("  load: %s  (check %d)\n", load().c_str(), checksum != 0);
    ours.DestroyWindow();
    host.DestroyWindow();
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-bench-tree-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("app_tree_rows: no temporary folder");
        return 1;
    }
    const std::string root = pattern + "/";
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, (root + name).c_str(), 1);
    {
        QApplication qt(argc, argv);
        run();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
