// Reference counting, ownership, children and properties of BaseObject.
#include "tiff/BaseObject.h"

#include <algorithm>
#include <cstring>

BaseObject::BaseObject(uint32_t kind) : kind_(kind) {}

BaseObject::~BaseObject() = default;

uint32_t BaseObject::Hold()
{
    // The hold count is 16 bits wide and stops at 65535 instead of wrapping.
    if (holdCount_ < UINT16_MAX)
        ++holdCount_;
    return holdCount_;
}

uint32_t BaseObject::Unhold()
{
    // Unholding an object that has no holds changes nothing.
    if (holdCount_ == 0)
        return 0;
    --holdCount_;
    // The object has deleted itself here, so nothing after this call may touch it.
    if (holdCount_ == 0 && referenceCount_ == 0) {
        Destroy(true);
        return 0;
    }
    // Once the last hold goes while references remain, the loaded children are dropped. A later
    // EnsureChildren calls LoadChildren again.
    if (holdCount_ == 0)
        ReleaseChildren();
    return holdCount_;
}

uint32_t BaseObject::GetKind() const
{
    return kind_;
}

bool BaseObject::EnsureChildren()
{
    // Children are loaded when absent or stale. If loading fails, an existing stale list is still
    // used, and no list at all counts as failure.
    if ((!children_ || stale_) && LoadChildren() != kObjectOk)
        return children_ != nullptr;
    return children_ != nullptr;
}

uint32_t BaseObject::GetChildCount()
{
    return EnsureChildren() ? static_cast<uint32_t>(children_->size()) : 0;
}

int32_t BaseObject::GetChildAt(uint32_t index, BaseObject **child)
{
    if (!EnsureChildren() || index >= children_->size())
        return kObjectNoChild;
    *child = (*children_)[index];
    return kObjectOk;
}

int32_t BaseObject::LookupProperty(uint32_t id, uint32_t key, const uint8_t **value, uint32_t *size) const
{
    if (!properties_)
        return kObjectNoProperty;
    for (const Property &p : *properties_) {
        // SetProperty keeps each (id, key) pair unique, so the first match is the only one.
        if (p.id == id && p.key == key) {
            *value = p.value.data();
            *size = static_cast<uint32_t>(p.value.size());
            return kObjectOk;
        }
    }
    return kObjectNoProperty;
}

int32_t BaseObject::ReadProperty(uint32_t id, uint32_t key, void *buffer, uint32_t size) const
{
    const uint8_t *value = nullptr;
    uint32_t valueSize = 0;
    if (int32_t status = LookupProperty(id, key, &value, &valueSize); status != kObjectOk)
        return status;
    // The whole value must fit in the buffer; nothing partial is copied. An empty value succeeds
    // and copies nothing.
    if (size < valueSize)
        return kObjectBufferTooSmall;
    if (valueSize)
        std::memcpy(buffer, value, valueSize);
    return kObjectOk;
}

int32_t BaseObject::Command(uint32_t code, uint32_t arg, void *in, void *out)
{
    return HandleCommand(code, arg, in, out);
}

int32_t BaseObject::SetProperty(uint32_t id, uint32_t key, const void *value, uint32_t size)
{
    if (!properties_)
        properties_ = std::make_unique<std::vector<Property>>();
    const auto *bytes = static_cast<const uint8_t *>(value);
    // A null value stores an empty value, whatever size says.
    std::vector<uint8_t> copy(bytes, bytes + (value ? size : 0));
    for (Property &p : *properties_) {
        if (p.id == id && p.key == key) {
            p.value = std::move(copy);
            return kObjectOk;
        }
    }
    properties_->push_back(Property{id, key, std::move(copy)});
    return kObjectOk;
}

int32_t BaseObject::RemoveProperty(uint32_t id, uint32_t key, bool allKeys)
{
    if (!properties_)
        return kObjectNoProperty;
    // The call reports success even when no property matched.
    std::erase_if(*properties_, [&](const Property &p) { return p.id == id && (allKeys || p.key == key); });
    return kObjectOk;
}

uint32_t BaseObject::AddRef()
{
    // Saturate rather than wrap: a wrapped count would free the object under its users' feet.
    if (referenceCount_ < UINT16_MAX)
        ++referenceCount_;
    return referenceCount_;
}

uint32_t BaseObject::Release()
{
    // A count that has reached 65535 stays there, so Release never destroys such an object.
    if (referenceCount_ == 0 || referenceCount_ == UINT16_MAX)
        return referenceCount_;
    --referenceCount_;
    // The count is read before Destroy runs, because after `delete this` no member may be read.
    const uint32_t count = referenceCount_;
    if (referenceCount_ == 0 && holdCount_ == 0)
        Destroy(true);
    return count;
}

void BaseObject::AddChild(BaseObject *child)
{
    if (!child)
        return;
    if (!children_)
        children_ = std::make_unique<std::vector<BaseObject *>>();
    // Duplicates are kept, and each one takes its own reference. The child's owner is not set
    // here.
    children_->push_back(child);
    child->AddRef();
}

void BaseObject::RemoveChild(BaseObject *child)
{
    if (!children_ || std::find(children_->begin(), children_->end(), child) == children_->end())
        return;
    std::erase(*children_, child);
    child->Release();
}

void BaseObject::ReleaseChildren()
{
    if (!children_)
        return;
    // The list is copied and cleared before any release, so calls that come back into this object
    // during the releases find no children.
    const std::vector<BaseObject *> children = *children_;
    children_.reset();
    for (BaseObject *child : children) {
        // Detaching first drops the reference the child held on this object through SetOwner. It
        // also keeps the child's Destroy from calling RemoveChild here.
        child->SetOwner(nullptr);
        child->Release();
    }
}

void BaseObject::Destroy(bool releaseChildren)
{
    holdCount_ = 0;
    if (releaseChildren)
        ReleaseChildren();
    // owner_ is cleared before RemoveChild and Release, so anything that comes back through this
    // object finds no owner. The Release balances the AddRef taken in SetOwner.
    if (BaseObject *owner = owner_) {
        owner_ = nullptr;
        owner->RemoveChild(this);
        owner->Release();
    }
    // This requires the object to have been made with new; the destructor is protected so that
    // only this path deletes it.
    delete this;
}

const char *BaseObject::GetName() const
{
    return nullptr;
}

void BaseObject::SetOwner(BaseObject *owner)
{
    // The new owner is referenced before the old one is released, so setting the same owner again
    // cannot drop its last reference.
    if (owner)
        owner->AddRef();
    if (owner_)
        owner_->Release();
    owner_ = owner;
}

BaseObject *BaseObject::GetOwner() const
{
    return owner_;
}

BaseObject *BaseObject::FindChildByName(const char *name)
{
    const uint32_t count = GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        // GetChildCount has already ensured the list, and a count of 0 means it is never indexed.
        // A null name on either side never matches.
        BaseObject *child = (*children_)[i];
        const char *childName = child->GetName();
        if (childName && name && std::strcmp(childName, name) == 0)
            return child;
    }
    return nullptr;
}

BaseObject *BaseObject::FindAncestorByKind(uint32_t kind) const
{
    // The search starts at the owner, not at this object.
    for (BaseObject *o = owner_; o; o = o->owner_)
        if (o->GetKind() == kind)
            return o;
    return nullptr;
}

int32_t BaseObject::LoadChildren()
{
    return kObjectNotSupported;
}

void BaseObject::ReplaceChildren(const std::vector<BaseObject *> &children)
{
    ReleaseChildren();
    for (BaseObject *child : children)
        AddChild(child);
    // Clearing the stale mark lets EnsureChildren use the new list without reloading it.
    stale_ = 0;
}

void BaseObject::CollectDescendants(std::vector<BaseObject *> &out)
{
    Visit([&out](BaseObject *o) { out.push_back(o); });
}

void BaseObject::SetStale(uint32_t stale)
{
    stale_ = stale;
}

uint32_t BaseObject::GetStale() const
{
    return stale_;
}

void BaseObject::Visit(const std::function<void(BaseObject *)> &visitor)
{
    if (!children_)
        return;
    // The walk runs over a snapshot, so a visitor that changes the list does not disturb it.
    const std::vector<BaseObject *> children = *children_;
    for (BaseObject *child : children) {
        child->Visit(visitor); // a child's own descendants come before the child
        visitor(child);
    }
}

int32_t BaseObject::LoadProperty(uint32_t, uint32_t)
{
    return kObjectNoProperty;
}

int32_t BaseObject::HandleCommand(uint32_t, uint32_t, void *, void *)
{
    return kObjectNoProperty;
}
