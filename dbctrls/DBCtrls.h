// The record navigator: a windowed control linked to a data source whose ten
// buttons each run one operation of the linked data set. The contact book
// keeps it hidden and presses its buttons from its own record buttons.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "data/DB.h"
#include "forms/Forms.h"

enum TNavigateBtn : int {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh
};
inline constexpr int NavigateButtonCount = nbRefresh + 1;

// The navigator's events: the button pressed.
using TNavClickEvent = std::function<void(TObject* sender, TNavigateBtn button)>;

class TDBNavigator;

// One button of the navigator; it holds its own value and a press runs the
// navigator's press operation with it.
class TNavButton : public TObject {
public:
    TNavButton(TDBNavigator* navigator, TNavigateBtn index) : navigator_(navigator), index_(index) {}

    TNavigateBtn Index() const { return index_; }
    // Follows the data set's state; a press ignores it.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on) { visible_ = on; }
    // The click operation: one press, never repeated.
    void Click();

private:
    TDBNavigator* navigator_;
    TNavigateBtn index_;
    bool enabled_ = false;
    bool visible_ = true;
};

class TDBNavigator : public TWinControl {
    Q_OBJECT
public:
    TDBNavigator(TComponent* owner, QWidget* parent);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    bool ConfirmDelete() const { return confirmDelete_; }

    TNavButton* Buttons(TNavigateBtn index) const { return buttons_.at(static_cast<std::size_t>(index)).get(); }
    // Shows the buttons of the set, which holds bit (1 << button), and hides the others.
    void SetVisibleButtons(unsigned set);

    // The press operation: with an open data source, BeforeAction, then the
    // data set operation of `index`; then OnClick. An exception ends it.
    void BtnClick(TNavigateBtn index);

    TNavClickEvent BeforeAction;
    TNavClickEvent OnClick;

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;
    bool ReadReference(const std::string& name, const QJsonValue& value, TReader& reader) override;
    bool BindEvent(const std::string& event, const TMethodRef& method) override;
    bool TakesTypedCharacters() const override { return false; }

    // Re-reads the buttons' enabled states from the data set.
    void UpdateButtons();

private:
    class Link;
    std::unique_ptr<Link> link_;
    std::array<std::unique_ptr<TNavButton>, NavigateButtonCount> buttons_;
    bool confirmDelete_ = true;
};
