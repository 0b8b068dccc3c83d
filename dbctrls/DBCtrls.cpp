// The record navigator: its buttons' states from the data set, the press
// operation with its before-action handler, and its stored properties.
#include "dbctrls/DBCtrls.h"

#include <QJsonArray>
#include <QJsonValue>

#include "forms/Streaming.h"

// Follows the data source so that the buttons' enabled states match the data
// set; a press never looks at them.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* navigator) : navigator_(navigator) {}
    // Each of these four notices can change a button's state, so all of them lead to the same full
    // recalculation.
    void ActiveChanged() override { navigator_->UpdateButtons(); }
    void DataSetChanged() override { navigator_->UpdateButtons(); }
    void DataSetScrolled(int) override { navigator_->UpdateButtons(); }
    void EditingChanged() override { navigator_->UpdateButtons(); }

private:
    // Not owned: the navigator holds the link in link_.
    TDBNavigator* navigator_;
};

void TNavButton::Click() { navigator_->BtnClick(index_); }

TDBNavigator::TDBNavigator(TComponent* owner, QWidget* parent)
    : TWinControl(owner, parent), link_(std::make_unique<Link>(this)) {
    // A button's place in buttons_ equals its TNavigateBtn value. The table in UpdateButtons, the
    // stored names and the visibility bits all rely on the same order.
    for (int i = 0; i < NavigateButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)] = std::make_unique<TNavButton>(this, static_cast<TNavigateBtn>(i));
    // It draws nothing of its own, so it offers nothing to the keyboard either.
    setFocusPolicy(Qt::NoFocus);
}

// The link leaves its data source quietly as it goes.
TDBNavigator::~TDBNavigator() = default;

TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
    link_->SetDataSource(source);
    // The states are worked out here as well, so they fit the new source whether or not the link
    // reported a change.
    UpdateButtons();
}

// Bit i stands for button i: a set of 3 shows nbFirst and nbPrior and hides the rest.
void TDBNavigator::SetVisibleButtons(unsigned set) {
    for (int i = 0; i < NavigateButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)]->SetVisible((set >> i) & 1u);
}

void TDBNavigator::UpdateButtons() {
    // The pointer is null unless the link is active, and every use of it below is guarded by open.
    TDataSet* set = link_->Active() ? link_->DataSet() : nullptr;
    const bool open = set != nullptr;
    const bool editing = open && link_->Editing();
    const bool canModify = open && set->CanModify();
    // A closed data set counts as being at both ends, which leaves the four movement buttons
    // disabled.
    const bool bof = !open || set->Bof();
    const bool eof = !open || set->Eof();
    // The entries must stay in TNavigateBtn order. Beginning and end both being true is taken as
    // an empty data set, which disables nbDelete; nbEdit stays enabled there, since TDataSet::Edit
    // starts an insert when there is no record.
    const bool enabled[NavigateButtonCount] = {
        open && !bof,                          // nbFirst
        open && !bof,                          // nbPrior
        open && !eof,                          // nbNext
        open && !eof,                          // nbLast
        canModify,                             // nbInsert
        canModify && !(bof && eof),            // nbDelete
        canModify && !editing,                 // nbEdit
        editing,                               // nbPost
        editing,                               // nbCancel
        open,                                  // nbRefresh
    };
    for (int i = 0; i < NavigateButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)]->SetEnabled(enabled[i]);
}

// Carries out a press from TNavButton::Click or from code. An exception from BeforeAction or from
// the operation skips everything after it, OnClick included.
void TDBNavigator::BtnClick(TNavigateBtn index) {
    TDataSource* source = DataSource();
    if (source && source->State() != dsInactive) {
        if (BeforeAction) BeforeAction(this, index);
        // The data set is fetched after BeforeAction has run, so the operation goes to the one the
        // source holds by then.
        TDataSet* set = source->DataSet();
        switch (index) {
        case nbFirst: set->First(); break;
        case nbPrior: set->Prior(); break;
        case nbNext: set->Next(); break;
        case nbLast: set->Last(); break;
        case nbInsert: set->Insert(); break;
        case nbDelete: {
            // The navigator's own question, when it is set to ask one.
            if (!confirmDelete_ ||
                Application->MessageBox("Delete record?", "Confirm", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
                set->Delete();
            break;
        }
        case nbEdit: set->Edit(); break;
        case nbPost: set->Post(); break;
        case nbCancel: set->Cancel(); break;
        case nbRefresh: set->Refresh(); break;
        }
    }
    // This runs even without a data source, with a closed data set, or when the delete question
    // was declined.
    if (OnClick) OnClick(this, index);
}

namespace {

// A name's position is its button's TNavigateBtn value, which ReadButtonSet uses as the bit
// number, so the order matters as much as the spelling.
const char* const buttonNames[NavigateButtonCount] = {
    "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
    "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh",
};

// A stored set of buttons: a list of names, a text "[nbFirst,nbPrior]", or a bit set.
bool ReadButtonSet(const QJsonValue& value, unsigned& set) {
    QStringList names;
    if (value.isDouble()) {
        // The number is taken as it is; SetVisibleButtons looks only at the bits that have a
        // button.
        set = static_cast<unsigned>(value.toInt());
        return true;
    }
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) {
            if (!v.isString()) return false;
            names << v.toString();
        }
    } else if (value.isString()) {
        // The brackets are optional and blanks around a name are dropped. "[]" yields no names and
        // so a valid empty set, which hides every button.
        QString text = value.toString().trimmed();
        if (text.startsWith('[')) text.remove(0, 1);
        if (text.endsWith(']')) text.chop(1);
        for (const QString& part : text.split(',', Qt::SkipEmptyParts)) names << part.trimmed();
    } else {
        return false;
    }
    unsigned bits = 0;
    for (const QString& name : names) {
        int found = -1;
        for (int i = 0; i < NavigateButtonCount; ++i)
            if (name == QLatin1String(buttonNames[i])) found = i;
        // One unknown name refuses the whole set, and the comparison is case-sensitive. The
        // caller's variable is written only after every name has been found.
        if (found < 0) return false;
        // "nbFirst,nbNext" gives 1 | 4 = 5; a repeated name sets the same bit again and changes
        // nothing.
        bits |= 1u << found;
    }
    set = bits;
    return true;
}

}  // namespace

// Returns false for a value of the wrong kind and leaves the property as it was. Names not handled
// here go on to TWinControl.
bool TDBNavigator::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "ConfirmDelete") {
        if (!value.isBool()) return false;
        confirmDelete_ = value.toBool();
        return true;
    }
    if (name == "VisibleButtons") {
        unsigned set = 0;
        if (!ReadButtonSet(value, set)) return false;
        SetVisibleButtons(set);
        return true;
    }
    // Looks of a navigator that is never drawn; accepted and not used.
    if (name == "Flat" || name == "ShowHint" || name == "Hints" || name == "Ctl3D" || name == "ParentShowHint")
        return true;
    return TWinControl::ReadProperty(name, value);
}

bool TDBNavigator::BindEvent(const std::string& event, const TMethodRef& method) {
    TNavClickEvent* target = nullptr;
    if (event == "BeforeAction") target = &BeforeAction;
    else if (event == "OnClick") target = &OnClick;
    if (!target) return TWinControl::BindEvent(event, method);
    // The pointer form of std::any_cast gives null on a mismatch where the reference form would
    // throw. The stored handler must be exactly a TNavClickEvent, or the binding is refused and
    // the event keeps its old handler.
    const auto* handler = std::any_cast<TNavClickEvent>(&method.handler);
    if (!handler) return false;
    *target = *handler;
    return true;
}

bool TDBNavigator::ReadReference(const std::string& name, const QJsonValue& value, TReader& reader) {
    if (name != "DataSource") return false;
    // The reference is applied through SetDataSource so that the buttons are updated along with
    // the link.
    ReadStoredReference<TDataSource>(reader, name, value, "TDataSource",
                                     [this](TDataSource* source) { SetDataSource(source); });
    return true;
}
