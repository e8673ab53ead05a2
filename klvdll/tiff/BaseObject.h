// BaseObject: the library's reference-counted object with an optional owner, children and typed
// properties. Streams are the only kind the converter uses, and only through AddRef/Release; the tree
// and property operations exist for completeness and are kept small.
#ifndef KLV_TIFF_BASEOBJECT_H
#define KLV_TIFF_BASEOBJECT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Statuses of the tree and property operations.
constexpr int32_t kObjectOk = 0;
constexpr int32_t kObjectNoProperty = 80;
constexpr int32_t kObjectNoChild = 96;
constexpr int32_t kObjectNotSupported = 97;
constexpr int32_t kObjectBufferTooSmall = 100;

class BaseObject {
public:
    explicit BaseObject(uint32_t kind);
    BaseObject(const BaseObject &) = delete;
    BaseObject &operator=(const BaseObject &) = delete;

    // Hold count: keeps the children loaded while a user walks them.
    virtual uint32_t Hold();
    virtual uint32_t Unhold();
    virtual uint32_t GetKind() const;
    virtual uint32_t GetChildCount();
    virtual int32_t GetChildAt(uint32_t index, BaseObject **child);
    virtual int32_t LookupProperty(uint32_t id, uint32_t key, const uint8_t **value, uint32_t *size) const;
    virtual int32_t ReadProperty(uint32_t id, uint32_t key, void *buffer, uint32_t size) const;
    virtual int32_t Command(uint32_t code, uint32_t arg, void *in, void *out);
    virtual int32_t SetProperty(uint32_t id, uint32_t key, const void *value, uint32_t size);
    // allKeys: remove every property with the identifier, whatever its key.
    virtual int32_t RemoveProperty(uint32_t id, uint32_t key, bool allKeys);
    virtual uint32_t AddRef();
    virtual uint32_t Release();
    virtual void AddChild(BaseObject *child);
    virtual void RemoveChild(BaseObject *child);
    virtual void Destroy(bool releaseChildren);
    virtual const char *GetName() const;
    virtual void SetOwner(BaseObject *owner);
    virtual BaseObject *GetOwner() const;
    virtual BaseObject *FindChildByName(const char *name);
    virtual BaseObject *FindAncestorByKind(uint32_t kind) const;
    virtual int32_t LoadChildren();
    virtual void ReplaceChildren(const std::vector<BaseObject *> &children);
    virtual void CollectDescendants(std::vector<BaseObject *> &out);
    virtual void SetStale(uint32_t stale);
    virtual uint32_t GetStale() const;
    virtual void Visit(const std::function<void(BaseObject *)> &visitor);

    uint32_t ReferenceCount() const { return referenceCount_; }

protected:
    // Objects delete themselves when the last reference goes; nobody deletes them directly.
    virtual ~BaseObject();
    virtual int32_t LoadProperty(uint32_t id, uint32_t key);
    virtual int32_t HandleCommand(uint32_t code, uint32_t arg, void *in, void *out);

private:
    struct Property {
        uint32_t id;
        uint32_t key;
        std::vector<uint8_t> value; // raw bytes: no identifier of this system has a typed form
    };
    bool EnsureChildren();
    void ReleaseChildren();

    uint16_t holdCount_ = 0;
    uint16_t referenceCount_ = 1;
    uint32_t kind_;
    std::unique_ptr<std::vector<BaseObject *>> children_;
    BaseObject *owner_ = nullptr;
    std::unique_ptr<std::vector<Property>> properties_;
    uint32_t stale_ = 0;
};

#endif
