// Components: named objects that own other components and are told when the
// stored definition that created them has been read completely.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject();
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;  // frees every owned component, last created first
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    TComponent* FindComponent(const std::string& name) const;

    // True while the stored definition is being read (properties only recorded).
    bool Loading() const { return loading_; }
    void BeginLoading() { loading_ = true; }
    // Ends the loading state and completes the component (Loaded()).
    void EndLoading();

protected:
    // Called once the whole stored definition has been read.
    virtual void Loaded() {}

private:
    std::string name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
