/*
 * Builds the widget tree of a small fixed-size form and fills in its visible texts. setupUi
 * creates the children under Form at absolute pixel positions and stores their pointers in
 * members, then ends by calling retranslateUi, which uses those pointers to set texts and the
 * starting enabled state. No layout manager is involved, so moving or enlarging one widget means
 * adjusting its neighbours by hand. No signals are connected here.
 */
#include "MainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRect>
#include <QtGui/QFont>

void MainWindow::setupUi(QWidget* Form)
{
    // A name the caller has already given the widget is kept; "Form" is just the fallback.
    if (Form->objectName().isEmpty())
        Form->setObjectName(QString::fromUtf8("Form"));
    Form->setEnabled(true);
    // Has to precede retranslateUi, which reads the current width and height and locks the form to
    // them.
    Form->resize(537, 340);
    QFont font;
    font.setFamily(QString::fromUtf8("Arial"));
    // Children that set no font of their own, such as the push buttons, inherit this one.
    Form->setFont(font);

    // Passing Form as parent gives it ownership, so the children are deleted with it and the
    // member pointers must not be used afterwards.
    treeWidget = new QTreeWidget(Form);
    treeWidget->setGeometry(QRect(10, 40, 131, 241));
    QFont font1;
    // fromUtf8 needs these bytes to be UTF-8, so the file's encoding matters for the non-ASCII
    // family names.
    font1.setFamily(QString::fromUtf8("小米兰亭"));
    treeWidget->setFont(font1);
    treeWidget->setObjectName(QString::fromUtf8("treeWidget"));

    pushButton = new QPushButton(Form);
    pushButton->setGeometry(QRect(450, 250, 71, 31));
    pushButton->setObjectName(QString::fromUtf8("pushButton"));

    label = new QLabel(Form);
    label->setGeometry(QRect(40, 10, 71, 21));
    QFont font2;
    font2.setFamily(QString::fromUtf8("小米兰亭"));
    font2.setPointSize(12);
    label->setFont(font2);
    label->setObjectName(QString::fromUtf8("label"));

    pushButton_2 = new QPushButton(Form);
    pushButton_2->setGeometry(QRect(150, 40, 61, 23));
    pushButton_2->setObjectName(QString::fromUtf8("pushButton_2"));

    label_2 = new QLabel(Form);
    label_2->setGeometry(QRect(300, 10, 71, 21));
    // setFont copies the QFont, so one local can serve several labels and go out of scope safely.
    label_2->setFont(font2);
    label_2->setObjectName(QString::fromUtf8("label_2"));

    lineEdit = new QLineEdit(Form);
    lineEdit->setGeometry(QRect(60, 300, 381, 20));
    QFont font3;
    font3.setFamily(QString::fromUtf8("Arial"));
    font3.setPointSize(10);
    lineEdit->setFont(font3);
    lineEdit->setText(QString());
    // Masks what is shown on screen; text() still returns the characters as typed.
    lineEdit->setEchoMode(QLineEdit::Password);
    lineEdit->setObjectName(QString::fromUtf8("lineEdit"));

    pushButton_3 = new QPushButton(Form);
    pushButton_3->setGeometry(QRect(450, 300, 71, 21));
    pushButton_3->setObjectName(QString::fromUtf8("pushButton_3"));

    tableWidget = new QTableWidget(Form);
    tableWidget->setGeometry(QRect(220, 40, 221, 241));
    QFont font4;
    font4.setFamily(QString::fromUtf8("Arial"));
    tableWidget->setFont(font4);
    // Keeps the table out of the tab order and stops clicks from giving it keyboard focus; mouse
    // clicks still reach its cells.
    tableWidget->setFocusPolicy(Qt::NoFocus);
    // The grid starts with no columns or rows, so both counts must be raised before an item can be
    // placed in it.
    tableWidget->setColumnCount(0);
    tableWidget->setRowCount(0);
    tableWidget->setObjectName(QString::fromUtf8("tableWidget"));

    label_3 = new QLabel(Form);
    label_3->setGeometry(QRect(10, 300, 41, 21));
    label_3->setFont(font1);
    label_3->setObjectName(QString::fromUtf8("label_3"));

    pushButton_4 = new QPushButton(Form);
    pushButton_4->setGeometry(QRect(450, 170, 71, 31));
    pushButton_4->setObjectName(QString::fromUtf8("pushButton_4"));

    pushButton_5 = new QPushButton(Form);
    pushButton_5->setGeometry(QRect(450, 210, 71, 31));
    pushButton_5->setObjectName(QString::fromUtf8("pushButton_5"));

    label_4 = new QLabel(Form);
    // Spans x 150 to 220, ending where the table begins, and y 70 to 280, level with the bottom of
    // the tree and table. The narrow width is why word wrap is turned on below.
    label_4->setGeometry(QRect(150, 70, 71, 211));
    QFont font5;
    font5.setFamily(QString::fromUtf8("宋体"));
    font5.setPointSize(8);
    label_4->setFont(font5);
    label_4->setFocusPolicy(Qt::WheelFocus);
    label_4->setTextFormat(Qt::AutoText);
    label_4->setWordWrap(true);
    label_4->setObjectName(QString::fromUtf8("label_4"));

    label_5 = new QLabel(Form);
    label_5->setGeometry(QRect(450, 40, 71, 71));
    label_5->setText(QString());
    label_5->setObjectName(QString::fromUtf8("label_5"));

    pushButton_6 = new QPushButton(Form);
    pushButton_6->setGeometry(QRect(450, 141, 71, 20));
    pushButton_6->setObjectName(QString::fromUtf8("pushButton_6"));

    pushButton_7 = new QPushButton(Form);
    // Sits above pushButton_6: 120 + 20 = 140, which leaves a one-pixel gap before that button
    // starts at 141.
    pushButton_7->setGeometry(QRect(450, 120, 71, 20));
    pushButton_7->setObjectName(QString::fromUtf8("pushButton_7"));

    // Must stay last, since it dereferences the widgets created above.
    retranslateUi(Form);
}

void MainWindow::retranslateUi(QWidget* Form)
{
    // The disabling is part of this method, so calling it again, for instance after a language
    // change, also returns these five buttons to disabled. pushButton_2 and pushButton_3 are left
    // as they are.
    pushButton->setEnabled(false);
    pushButton_4->setEnabled(false);
    pushButton_5->setEnabled(false);
    pushButton_6->setEnabled(false);
    pushButton_7->setEnabled(false);
    Form->setFixedSize(Form->width(), Form->height());

    // "Form" is the translation context and must match the one in the translation files, not the
    // class name. Without a matching translation, translate returns the source text.
    Form->setWindowTitle(QCoreApplication::translate("Form", "Tavo批量取关 - by Tavo工具组", nullptr));
    // The header item belongs to the tree, so it is changed in place and not deleted here.
    QTreeWidgetItem* ___qtreewidgetitem = treeWidget->headerItem();
    ___qtreewidgetitem->setText(0, QCoreApplication::translate("Form", "分组列表", nullptr));
    pushButton->setText(QCoreApplication::translate("Form", "一键取关", nullptr));
    label->setText(QCoreApplication::translate("Form", "分组列表", nullptr));
    pushButton_2->setText(QCoreApplication::translate("Form", "获取 =>", nullptr));
    label_2->setText(QCoreApplication::translate("Form", "UP主列表", nullptr));
    pushButton_3->setText(QCoreApplication::translate("Form", "确认", nullptr));
    label_3->setText(QCoreApplication::translate("Form", "cookie:", nullptr));
    pushButton_4->setText(QCoreApplication::translate("Form", "全选", nullptr));
    pushButton_5->setText(QCoreApplication::translate("Form", "取消全选", nullptr));
    // The adjacent literals join into one string that serves as a single lookup key, so editing
    // any line of it detaches existing translations. The limit of 50 is just wording here; this
    // code does not enforce it.
    label_4->setText(QCoreApplication::translate("Form",
                                                 "使用说明:\n"
                                                 "①首先粘贴cookie至下方输入框，点击确认\n"
                                                 "\n"
                                                 "②单次最多只能获取50个UP，如果数量较多可以分次取关\n"
                                                 "\n"
                                                 "③页面跳转会使前一页已勾选项失效",
                                                 nullptr));
    pushButton_6->setText(QCoreApplication::translate("Form", "下一页", nullptr));
    pushButton_7->setText(QCoreApplication::translate("Form", "上一页", nullptr));
}
