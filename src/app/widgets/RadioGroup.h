#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

// A titled group of radio buttons with one selected index. Changing the
// index, by the user or from code, emits clicked() as the class it stands for does.
// From the keyboard it behaves as radio groups do: Tab lands on the checked
// item (the first when none is checked), the arrow keys move the choice.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
        : QGroupBox(title, parent) {
        setFocusPolicy(Qt::NoFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->setSpacing(2);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            group_.addButton(b, i);
            layout->addWidget(b);
        }
        layout->addStretch();
        connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (!checked)
                return;
            keepTabStopOnChoice();
            emit clicked();
        });
        keepTabStopOnChoice();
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
            keepTabStopOnChoice();
            return;
        }
        group_.button(index)->setChecked(true);
    }
    QAbstractButton* button(int index) const { return group_.button(index); }
signals:
    void clicked();

private:
    // The one item Tab stops at; the others still take the focus by click and arrow keys.
    void keepTabStopOnChoice() {
        QAbstractButton* stop = group_.checkedButton() ? group_.checkedButton() : group_.button(0);
        for (QAbstractButton* b : group_.buttons())
            b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QButtonGroup group_;
};
