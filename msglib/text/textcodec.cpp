// The text codec's state: the transfer context with its sink, and the retained text of
// unrecognised sections and keys.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/core/mlstream.h"
#include "msglib/core/texthelpers.h"

// ---------------------------------------------------------------------------------------
// KeptText

KeptText::~KeptText() { clear(); }

void KeptText::clear()
{
    MLFree(text_);
    text_ = nullptr;
    length_ = 0;
    size_ = 0;
}

// The copy is made before the old block is released, so a failed allocation leaves this object's
// text as it was. The self-check comes first because clear() would otherwise free the very text
// being assigned.
u32 KeptText::Assign(const KeptText& other)
{
    if (this == &other) {
        return 0;
    }
    // An empty source gives an object with no block at all, even if the source still holds an
    // allocated one.
    if (!other.text_ || other.length_ == 0) {
        clear();
        return 0;
    }
    auto* block = static_cast<char*>(MLAllocFixed(other.size_));
    if (!block) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(block, other.text_, other.length_);
    clear();
    text_ = block;
    length_ = other.length_;
    size_ = other.size_;
    return 0;
}

// Replaces the text from a raw buffer. Copying comes before clear(), so text may point into this
// object's own block.
u32 KeptText::AssignText(const char* text, u16 length)
{
    if (length == 0) {
        clear();
        return 0;
    }
    // Rounds length plus one spare byte up to whole steps: kStep - 1 characters take one step,
    // kStep characters take two. The sum is done in 32 bits so that a length near 65535 cannot
    // wrap before the limit test.
    u32 size = (static_cast<u32>(length) + 1 + kStep - 1) / kStep * kStep;
    if (size > kLimit) {
        return ML_ERR_INVALID_DATA;
    }
    auto* block = static_cast<char*>(MLAllocFixed(static_cast<u16>(size)));
    if (!block) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(block, text, length);
    clear();
    text_ = block;
    length_ = length;
    size_ = static_cast<u16>(size);
    return 0;
}

KeptText::KeptText(const KeptText& other)
{
    if (Assign(other) != 0) {
        throw std::bad_alloc();
    }
}

KeptText& KeptText::operator=(const KeptText& other)
{
    if (Assign(other) != 0) {
        throw std::bad_alloc();
    }
    return *this;
}

// The source is emptied so that its destructor does not free the block now owned here.
KeptText::KeptText(KeptText&& other) noexcept : text_(other.text_), length_(other.length_), size_(other.size_)
{
    other.text_ = nullptr;
    other.length_ = other.size_ = 0;
}

KeptText& KeptText::operator=(KeptText&& other) noexcept
{
    if (this != &other) {
        clear();
        text_ = other.text_;
        length_ = other.length_;
        size_ = other.size_;
        other.text_ = nullptr;
        other.length_ = other.size_ = 0;
    }
    return *this;
}

// Adds bytes behind the text and ends it with a NUL. bytes must not point into this object's text,
// because growing can move the block.
bool KeptText::Append(const char* bytes, u16 count)
{
    if (!text_) {
        text_ = static_cast<char*>(MLAllocFixed(kStep));
        if (!text_) {
            return false;
        }
        size_ = kStep;
        length_ = 0;
    }
    if (static_cast<u32>(length_) + count + 1 > size_) {
        // A call grows the block by one step at most. An empty text in a block of kStep bytes can
        // therefore take up to 2 * kStep - 1 characters, and more is refused even when kLimit
        // would allow it.
        u32 grown = static_cast<u32>(size_) + kStep;
        if (grown > kLimit || static_cast<u32>(length_) + count + 1 > grown) {
            return false;
        }
        void* block = text_;
        if (MLRealloc(&block, static_cast<u16>(grown)) != 0) {
            return false;
        }
        text_ = static_cast<char*>(block);
        size_ = static_cast<u16>(grown);
    }
    std::memcpy(text_ + length_, bytes, count);
    length_ = static_cast<u16>(length_ + count);
    text_[length_] = 0;
    return true;
}

bool operator==(const KeptText& a, const KeptText& b)
{
    // Capacity is left out of the comparison, and the length test keeps memcmp away from the null
    // pointer of an empty text.
    return a.length_ == b.length_ && (a.length_ == 0 || std::memcmp(a.text_, b.text_, a.length_) == 0);
}

// ---------------------------------------------------------------------------------------
// Transfer context

bool TextKindQuoting(u16 kind) { return kind != TEXT_KIND_USERS_3 && kind != TEXT_KIND_CONFIG_200; }

TEXT_TRANSFER& TextCurrentTransfer()
{
    static TEXT_TRANSFER transfer;
    return transfer;
}

u32 TextSinkBegin(TEXT_TRANSFER& tx, ML_TASK* task, TextSink* sink, bool quoting)
{
    if (tx.active) {
        return ML_ERR_ILLEGAL_CALL;
    }
    // Resets the fields a previous user left behind. It has to come before the assignments below,
    // since it clears active as well.
    TextSinkEnd(tx);
    tx.active = true;
    tx.task = task;
    tx.sink = sink;
    tx.quoting = quoting;
    if (task) {
        tx.itemCallback = task->itemCallback;
        tx.documentKind = task->variant;
        tx.chunk = task->request;
        // Without a buffer the size is forced to 0, so a nonzero chunkSize implies a chunk to
        // write into.
        tx.chunkSize = task->request ? task->chunkSize : 0;
    }
    return 0;
}

void TextSinkEnd(TEXT_TRANSFER& tx) { tx = TEXT_TRANSFER{}; }

u32 TextReadInMemory(const char* text, std::size_t length, u16 kind, ML_RECORD_CALLBACK callback,
                     TEXT_DOCUMENT_STEP parse, void* document)
{
    // Tested before the cast to u32, which would cut a length of 0x100000005 down to 5.
    if (length > 0xFFFFFFF0u) {
        return ML_ERR_TOO_LARGE;
    }
    ML_TASK task{};
    task.variant = kind;
    task.itemCallback = callback;
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    u32 r = TextSinkBegin(tx, &task, nullptr, TextKindQuoting(kind));
    // Leaves without TextSinkEnd, which would wipe the context of the transfer that is still
    // running.
    if (r != 0) {
        return r;
    }
    r = StreamBufferLoad(&task, text, static_cast<u32>(length));
    if (r == 0) {
        r = parse(tx, document);
    }
    // Runs after a failed load or parse too, as the context points to the local task and must not
    // outlive it.
    TextSinkEnd(tx);
    MLFreeHuge(task.stream);
    return r;
}

u32 TextWriteInMemory(u16 kind, TextSink* sink, u16 chunkSize, ML_RECORD_CALLBACK callback, TEXT_DOCUMENT_STEP write,
                      void* document)
{
    ML_TASK task{};
    task.variant = kind;
    task.itemCallback = callback;
    task.chunkSize = chunkSize;
    // The writer fills the chunk before it hands any of it on: no need to clear it first.
    task.request = chunkSize ? static_cast<u8*>(MLAllocHugeUncleared(chunkSize)) : nullptr;
    if (chunkSize && !task.request) {
        return ML_ERR_NO_MEMORY;
    }
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    u32 r = TextSinkBegin(tx, &task, sink, TextKindQuoting(kind));
    if (r == 0) {
        // Nothing is flushed after this call, so write must hand over its last partial chunk
        // itself; TextSinkEnd forgets the fill count and the buffer is then freed.
        r = write(tx, document);
        TextSinkEnd(tx);
    }
    MLFreeHuge(task.request);
    return r;
}

u32 TextSinkWrite(TEXT_TRANSFER& tx, const char* text, u32 length, u16 objectKind)
{
    return tx.sink ? tx.sink->Write(text, length, objectKind) : 0;
}

u32 TextSinkDeleteSection(TEXT_TRANSFER& tx, const char* name)
{
    return tx.sink ? tx.sink->DeleteSection(name) : 0;
}

u32 TextSinkDeleteObject(TEXT_TRANSFER& tx, const char* name)
{
    return tx.sink ? tx.sink->DeleteObject(name) : 0;
}
