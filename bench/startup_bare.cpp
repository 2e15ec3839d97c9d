// The baseline of the start-up benchmark: a bare QMainWindow with the same fifteen widgets, their
// geometry, texts and states, built inline; no resource bundle, icon, form class, service client
// or connections. Its fonts name directly the installed families that the tool's substitutes
// pick for the form's Chinese families, so both windows render the same glyphs in the same faces.
// Ends once the window is exposed.
#include "ExposeWatcher.h"
#include "HighDpiScaling.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// What the tool shows for 小米兰亭 and 宋体 on this system (set by the build).
const char* const sansFace = TAVO_BENCH_SANS_FACE;
const char* const mingFace = TAVO_BENCH_MING_FACE;

QFont family(const char* name, int pointSize = -1)
{
    QFont font;
    font.setFamily(QString::fromUtf8(name));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

template <typename W>
W* place(QWidget& parent, int x, int y, int w, int h)
{
    auto* widget = new W(&parent);  // owned by the window through Qt's parent and child
    widget->setGeometry(x, y, w, h);
    return widget;
}

template <typename W>
W* place(QWidget& parent, int x, int y, int w, int h, const char* text)
{
    W* widget = place<W>(parent, x, y, w, h);
    widget->setText(QString::fromUtf8(text));
    return widget;
}

void buildWidgets(QMainWindow& window)
{
    window.resize(537, 340);
    window.setFont(family("Arial"));
    auto* tree = place<QTreeWidget>(window, 10, 40, 131, 241);
    tree->setFont(family(sansFace));
    tree->headerItem()->setText(0, QString::fromUtf8("分组列表"));
    place<QPushButton>(window, 450, 250, 71, 31, "一键取关")->setEnabled(false);
    place<QLabel>(window, 40, 10, 71, 21, "分组列表")->setFont(family(sansFace, 12));
    place<QPushButton>(window, 150, 40, 61, 23, "获取 =>");
    place<QLabel>(window, 300, 10, 71, 21, "UP主列表")->setFont(family(sansFace, 12));
    auto* edit = place<QLineEdit>(window, 60, 300, 381, 20);
    edit->setFont(family("Arial", 10));
    edit->setEchoMode(QLineEdit::Password);
    place<QPushButton>(window, 450, 300, 71, 21, "确认");
    auto* table = place<QTableWidget>(window, 220, 40, 221, 241);
    table->setFont(family("Arial"));
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    place<QLabel>(window, 10, 300, 41, 21, "cookie:")->setFont(family(sansFace));
    place<QPushButton>(window, 450, 170, 71, 31, "全选")->setEnabled(false);
    place<QPushButton>(window, 450, 210, 71, 31, "取消全选")->setEnabled(false);
    auto* usage = place<QLabel>(window, 150, 70, 71, 211,
                                "使用说明:\n①首先粘贴cookie至下方输入框，点击确认\n\n"
                                "②单次最多只能获取50个UP，如果数量较多可以分次取关\n\n③页面跳转会使前一页已勾选项失效");
    usage->setFont(family(mingFace, 8));
    usage->setFocusPolicy(Qt::WheelFocus);
    usage->setWordWrap(true);
    place<QLabel>(window, 450, 40, 71, 71);
    place<QPushButton>(window, 450, 141, 71, 20, "下一页")->setEnabled(false);
    place<QPushButton>(window, 450, 120, 71, 20, "上一页")->setEnabled(false);
    window.setFixedSize(537, 340);
    window.setWindowTitle(QString::fromUtf8("Tavo批量取关 - by Tavo工具组"));
}

}  // namespace

int main(int argc, char* argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    ExposeWatcher watcher;
    QMainWindow window;
    buildWidgets(window);
    window.show();
    return app.exec();
}
