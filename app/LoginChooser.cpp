/*
 * Builds a modal dialog whose rows stand in the order of the logins given. The constructor fills
 * and sizes the list, then wires the buttons and a double-click to accept or reject. After an
 * accepted run the caller asks chosen() for the row, which serves as index into the same vector.
 */
#include "LoginChooser.h"

#include "BrowserLoginTexts.h"
#include "DialogPlacement.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

LoginChooser::LoginChooser(QWidget* parent, const std::vector<BrowserLogin>& logins)
    : QDialog(parent), list_(new QTreeWidget(this)), accept_(nullptr), cancel_(nullptr)
{
    setWindowTitle(chooserTitle());
    setModal(true);

    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(chooserListName());
    list_->setHeaderLabels(chooserColumns());
    // The tree takes ownership of each row. Rows are appended and never sorted here, so row number
    // and index in `logins` agree, as chosen() needs.
    for (const BrowserLogin& login : logins)
        list_->addTopLevelItem(std::make_unique<QTreeWidgetItem>(chooserRow(login)).release());
    list_->setCurrentItem(list_->topLevelItem(0));
    // As large as its rows and columns, in the fonts and margins it will be shown with.
    list_->ensurePolished();
    for (int column = 0; column < list_->columnCount(); ++column)
        list_->resizeColumnToContents(column);
    // A stretched last column would no longer keep the width just measured from its contents.
    list_->header()->setStretchLastSection(false);
    list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    auto* buttons = new QDialogButtonBox(this);
    accept_ = buttons->addButton(chooserAcceptText(), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(chooserCancelText(), QDialogButtonBox::RejectRole);
    accept_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(chooserPrompt(), this));
    layout->addWidget(list_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // Comes last, when the layout knows its contents; `parent` must not be null.
    centreOver(*this, *parent->window());
}

std::size_t LoginChooser::chosen() const
{
    // The third row gives 2. An empty list has no current item, so the result means something only
    // with at least one login.
    return static_cast<std::size_t>(list_->indexOfTopLevelItem(list_->currentItem()));
}
