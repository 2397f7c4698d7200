#pragma once

#include <QObject>

namespace initial_data_filler_impl {

class Populator;
class TestDataFillerContext;

// Runs the five stages of a test-data run one after the other: users, private rooms, public rooms, text messages,
// attachments; each stage starts while the previous one emits done. A child of the context.
class InitialTestDataFiller : public QObject
{
    Q_OBJECT

public:
    explicit InitialTestDataFiller(TestDataFillerContext *context);

    void start();
    // True once the last stage is done.
    bool isFinished() const { return m_isFinished; }

private slots:
    void onUserPopulatorDone();
    void onPrivateRoomPopulatorDone();
    void onPublicRoomPopulatorDone();
    void onTextMessagePopulatorDone();
    void onAttachmentPopulatorDone();

private:
    template <typename StagePopulator>
    void startStage(void (InitialTestDataFiller::*onDone)());

    TestDataFillerContext *m_context;
    bool m_isFinished = false;
};

} // namespace initial_data_filler_impl
