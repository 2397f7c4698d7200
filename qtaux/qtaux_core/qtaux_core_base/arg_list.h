#pragma once

#include "arg_value_type.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

// An ordered list of typed values kept as one byte buffer (each element a type tag and its little-endian
// payload) and the number of elements. The buffer is the serialized form, so serializing copies nothing, and
// parsing keeps a shared reference to the received bytes after one validating pass that allocates nothing.
//
// Elements are found by walking the buffer from the last one looked up, not through a list of positions: a list
// of millions of two-byte elements would need eight bytes of positions for each of them. Reading the elements in
// order (as ArgReader and every decoder do) walks the buffer once; looking back starts again from the front.
//
// Getters take an element index and a result pointer: true with the result written when the element exists
// and carries the getter's tag, false with the result untouched otherwise. No operation converts types.
class ArgList
{
public:
    // Nested lists deeper than this below the outermost one make received bytes invalid, so a hostile
    // buffer cannot exhaust the stack of the validating walk.
    static constexpr int MaxNestingDepth = 64;

    ArgList() = default;
    ArgList(const ArgList &other) = default;
    ArgList &operator=(const ArgList &other) = default;
    ArgList(ArgList &&other) noexcept;
    ArgList &operator=(ArgList &&other) noexcept;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Tag of the element at the index, Invalid for an index out of range.
    ArgValueType typeAt(qsizetype index) const;

    // Makes room for further elements whose sizes the caller already knows. The element count is the caller's
    // figure for its own bookkeeping: nothing is kept per element.
    void reserve(qsizetype dataBytes, qsizetype elementCount);

    void appendBool(bool value);
    void appendInt8(qint8 value);
    void appendInt16(qint16 value);
    void appendUInt16(quint16 value);
    void appendInt32(qint32 value);
    void appendUInt32(quint32 value);
    void appendInt64(qint64 value);
    void appendDouble(double value);
    void appendInt8List(const QList<qint8> &values);
    void appendInt16List(const QList<qint16> &values);
    void appendInt64List(const QList<qint64> &values);
    void appendArgList(const ArgList &args);
    void appendByteArray(const QByteArray &bytes);
    void appendString(const QString &text);
    void appendStringList(const QStringList &texts);
    void appendSize(const QSize &size);
    // Appends a ByteArray element holding the list of the elements that fill(list) appends to the list it is given
    // (this one): the bytes appendByteArray gives for such a list's toByteArray, written in place, without making
    // the list. The elements fill appends are bytes of the ByteArray, not elements of this list.
    template <typename Fill>
    void appendByteArrayOfList(Fill &&fill)
    {
        const qsizetype at = beginNestedByteArray();
        const qsizetype size = m_size;
        fill(*this);
        endNestedByteArray(at, size);
    }

    bool getBool(qsizetype index, bool *result) const;
    bool getInt8(qsizetype index, qint8 *result) const;
    bool getInt16(qsizetype index, qint16 *result) const;
    bool getUInt16(qsizetype index, quint16 *result) const;
    bool getInt32(qsizetype index, qint32 *result) const;
    bool getUInt32(qsizetype index, quint32 *result) const;
    bool getInt64(qsizetype index, qint64 *result) const;
    bool getDouble(qsizetype index, double *result) const;
    bool getInt8List(qsizetype index, QList<qint8> *result) const;
    bool getInt16List(qsizetype index, QList<qint16> *result) const;
    bool getUInt16List(qsizetype index, QList<quint16> *result) const;
    bool getInt64List(qsizetype index, QList<qint64> *result) const;
    bool getArgList(qsizetype index, ArgList *result) const;
    bool getByteArray(qsizetype index, QByteArray *result) const;
    // The bytes of a ByteArray element without a copy: a view into this list's buffer, valid while the list
    // lives unchanged.
    bool getByteArrayView(qsizetype index, QByteArrayView *result) const;
    bool getString(qsizetype index, QString *result) const;
    bool getStringList(qsizetype index, QStringList *result) const;
    bool getSize(qsizetype index, QSize *result) const;

    // The bytes appendString and appendByteArray add, without encoding anything: what a value will cost on the
    // wire is known before it is written.
    static qsizetype stringElementSize(QStringView text);
    static qsizetype byteArrayElementSize(qsizetype byteCount) { return 5 + byteCount; }

    // The serialized form; shares the buffer.
    QByteArray toByteArray() const { return m_data; }

    // Validates the bytes and on success makes the target hold them (shared, not copied); on failure the
    // target is left as it was. Logs nothing: the callers report failures in their own terms.
    static bool fromByteArray(const QByteArray &data, ArgList *target);
    // The same, and the bytes are refused when they hold more than maxElementCount elements, those of nested
    // lists counted too; the walk stops there. For bytes from a peer, whose count would otherwise be bounded only
    // by their size.
    static bool fromByteArray(const QByteArray &data, ArgList *target, qsizetype maxElementCount);
    // fromByteArray with a count, for bytes that are made a piece at a time (inflated, say): each call of
    // walkArrived takes on the elements that lie whole within the bytes so far, those of their nested lists
    // included, so that bytes holding too many elements are refused once enough of them have come, before the rest
    // is made; finish walks the rest as fromByteArray does.
    class CountedParse
    {
    public:
        explicit CountedParse(qsizetype maxElementCount)
            : m_budget(maxElementCount)
        {
        }
        // The bytes so far, which begin with those of every earlier call. False when they are refused whatever
        // follows: more elements than the count, or a whole nested list that is not valid.
        bool walkArrived(QByteArrayView bytes);
        // All of the bytes, which begin with those of every earlier call.
        bool finish(const QByteArray &data, ArgList *target);

    private:
        qint64 m_offset = 0;
        qsizetype m_count = 0;
        qsizetype m_budget;
    };

    // The number of elements in serialized bytes, -1 for bytes that fromByteArray refuses. Checks as much as
    // fromByteArray does, but keeps nothing and allocates nothing.
    static qsizetype elementCount(QByteArrayView data);

    void clear();
    bool removeAt(qsizetype index);
    bool removeLast();

    QString toString() const;

private:
    // Where the last lookup ended: an element's index and offset, packed in one word so that threads reading the
    // same list at once each see a whole pair. Holds index 0 at offset 0 (always true) when it has nothing better.
    class Cursor
    {
    public:
        Cursor() = default;
        Cursor(const Cursor &other) : m_packed(other.m_packed.load(std::memory_order_relaxed)) {}
        Cursor &operator=(const Cursor &other)
        {
            m_packed.store(other.m_packed.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
        qsizetype index() const;
        void get(qsizetype *index, qsizetype *offset) const;
        // Kept only when both fit in 32 bits; a larger list starts its walks from the front.
        void set(qsizetype index, qsizetype offset) const;
        void reset() const { m_packed.store(0, std::memory_order_relaxed); }

    private:
        mutable std::atomic<quint64> m_packed{0};
    };

    // The element at the index (its tag byte), nullptr for an index out of range.
    const char *element(qsizetype index) const;
    // Start of the payload of the element at the index when it carries the tag, nullptr otherwise.
    const char *payload(qsizetype index, ArgValueType::Value tag) const;
    // Counts a new element, writes its tag and returns where its payload goes.
    char *appendElement(ArgValueType::Value tag, qsizetype payloadSize);
    // Takes back the element just appended at the offset.
    void dropAppended(qsizetype at);
    // A ByteArray element whose bytes the appends after it write; endNestedByteArray sets its length and takes
    // the elements appended in between out of this list's count (size, the count before them). Returns the
    // element's offset.
    qsizetype beginNestedByteArray();
    void endNestedByteArray(qsizetype at, qsizetype size);
    bool appendCountFits(qsizetype count);
    QString elementToString(qsizetype index) const;

    QByteArray m_data;
    qsizetype m_size = 0;
    Cursor m_cursor;
};
