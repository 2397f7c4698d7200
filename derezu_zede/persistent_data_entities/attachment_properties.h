#pragma once

// The property record of an attachment.

#include <QByteArray>
#include <QString>

class AttachmentProperties
{
public:
    AttachmentProperties() = default;
    explicit AttachmentProperties(bool hasThumbnail) : m_hasThumbnail(hasThumbnail) {}

    bool hasThumbnail() const { return m_hasThumbnail; }
    void setHasThumbnail(bool hasThumbnail) { m_hasThumbnail = hasThumbnail; }

    QByteArray toByteArray() const;
    // Never fails: bytes that are no record give no thumbnail.
    static AttachmentProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const AttachmentProperties &, const AttachmentProperties &) = default;

private:
    bool m_hasThumbnail = false;
};
