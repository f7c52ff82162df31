#include <MwTestSupport.h>
class TestGpsTextTrack : public QObject
{
    Q_OBJECT
};
MW_TEST_MAIN(TestGpsTextTrack)
#include "tst_GpsTextTrack.moc"
