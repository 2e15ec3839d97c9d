#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

// The window's form: creates every widget at its fixed place on the window it is applied to,
// with its fonts, texts and initial states. The widgets belong to that window through Qt's
// parent and child; the members only refer to them.
class MainWindow {
public:
    QTreeWidget* treeWidget = nullptr;
    QPushButton* pushButton = nullptr;
    QLabel* label = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QTableWidget* tableWidget = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* pushButton_4 = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    QPushButton* pushButton_6 = nullptr;
    QPushButton* pushButton_7 = nullptr;

    void setupUi(QWidget* Form);
    void retranslateUi(QWidget* Form);
};
