#include "platform/qt/SingleInstance.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

namespace rq {
namespace {

QString UniqueName()
{
    return SingleInstance::PerUserName(QStringLiteral("RadarquillTest-") +
                                       QUuid::createUuid().toString(QUuid::Id128));
}

TEST(SingleInstance, SecondStartAsksTheFirstToShowItself)
{
    const QString name = UniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.Claim());
    QSignalSpy activations(&first, &SingleInstance::ActivationRequested);

    SingleInstance second(name);
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, NameIsFreeAgainWhenTheFirstEnds)
{
    const QString name = UniqueName();
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.Claim());
    }
    SingleInstance next(name);
    EXPECT_TRUE(next.Claim());
}

} // namespace
} // namespace rq
