#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

// A titled group of radio buttons with one selected index. Changing the
// index, by the user or from code, emits clicked() as the class it stands for does.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
        : QGroupBox(title, parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->setSpacing(2);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            b->setFocusPolicy(Qt::NoFocus);
            group_.addButton(b, i);
            layout->addWidget(b);
        }
        layout->addStretch();
        connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked)
                emit clicked();
        });
    }
    int itemIndex() const { return group_.checkedId(); }
    // Values above the last item select the last; values below -1 select nothing.
    void setItemIndex(int index) {
        if (index >= group_.buttons().size())
            index = int(group_.buttons().size()) - 1;
        if (index < 0) {
            group_.setExclusive(false);
            for (auto* b : group_.buttons())
                b->setChecked(false);
            group_.setExclusive(true);
            return;
        }
        group_.button(index)->setChecked(true);
    }
    QAbstractButton* button(int index) const { return group_.button(index); }
signals:
    void clicked();

private:
    QButtonGroup group_;
};
