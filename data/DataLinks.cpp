// The data source and the data links through which data-aware controls
// follow a data set: joining and leaving, and the rows each control shows.
#include <algorithm>

#include "data/DB.h"

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Leave quietly: the control is going away, nothing should call back into it.
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
        // The window may keep its extra rows: moves trim it to the new size.
        dataSource_ = nullptr;
    }
}

// The old data set measures its window once this link is out of the list, and the new one once it
// is in. ActiveChanged comes last, when DataSet() and Active() already answer for the new source.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
        if (TDataSet* set = dataSource_->dataSet_) set->BufferCountChanged();
    }
    dataSource_ = source;
    if (dataSource_) {
        dataSource_->links_.push_back(this);
        if (TDataSet* set = dataSource_->dataSet_) set->BufferCountChanged();
    }
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDataLink::Active() const {
    return dataSource_ && dataSource_->Enabled() && dataSource_->DataSet() && dataSource_->DataSet()->Active();
}

bool TDataLink::Editing() const {
    if (!Active()) return false;
    const TDataSetState s = DataSet()->State();
    return s == dsEdit || s == dsInsert;
}

void TDataLink::SetBufferCount(int count) {
    // Zero or less counts as one row, so the window keeps room for the current record.
    count = std::max(1, count);
    if (count == bufferCount_) return;
    bufferCount_ = count;
    if (TDataSet* set = DataSet()) set->BufferCountChanged();
}

int TDataLink::ActiveRecord() const { return Active() ? DataSet()->ActiveRow() : -1; }

int TDataLink::RecordCount() const { return Active() ? DataSet()->WindowCount() : 0; }

bool TDataLink::Edit() {
    // Editing() is asked again afterwards because the source does nothing with AutoEdit off or
    // when the data set is not browsing.
    if (dataSource_ && !Editing()) dataSource_->Edit();
    return Editing();
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    if (dataSet_) {
        std::erase(dataSet_->sources_, this);
        dataSet_ = nullptr;
    }
    // The links are told from a copy, with the member list already empty and each link's pointer
    // cleared, so a link that joins another source inside ActiveChanged finds no trace of this
    // one.
    const std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* link : links) {
        link->dataSource_ = nullptr;
        link->ActiveChanged();
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) {
        // The source leaves first, so the old data set sizes its window without these links.
        std::erase(dataSet_->sources_, this);
        dataSet_->BufferCountChanged();
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->sources_.push_back(this);
        dataSet_->BufferCountChanged();
    }
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->ActiveChanged();
}

void TDataSource::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->ActiveChanged();
}

TDataSetState TDataSource::State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

void TDataSource::Edit() {
    // State() gives dsInactive without a data set, so the pointer is followed only when it is set.
    if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}
