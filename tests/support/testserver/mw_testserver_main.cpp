// Runs the loopback test server on its own for manual checks:
//
//   mw-testserver [--port N] [--lifetime SECONDS] [--route PATH=STATUS[:BODY]]...
//                 [--silent PATH] [--close PATH] [--delay PATH=MS]
//                 [--fake-maker] [--fake-user ID,EMAIL,PASSWORD[,DISPLAY NAME]]...
//
// With --fake-maker it answers as the fake of the maker's web service (the
// given routes still win), seeded with the --fake-user accounts.
// It listens on 127.0.0.1, prints its address, prints every request's raw
// bytes as it arrives, and ends by itself after its lifetime (default 300 s).
#include "FakeMakerService.h"
#include "MwTestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // The application object must exist before the parser processes its arguments, and the event
    // loop it runs at the end carries the server.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mw-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback HTTP server for manual checks of the web clients."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption lifetimeOption(QStringLiteral("lifetime"), QStringLiteral("Seconds before it stops."),
                                            QStringLiteral("SECONDS"), QStringLiteral("300"));
    const QCommandLineOption routeOption(QStringLiteral("route"), QStringLiteral("Answer PATH with STATUS and BODY."),
                                         QStringLiteral("PATH=STATUS[:BODY]"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), QStringLiteral("Never answer PATH."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption closeOption(QStringLiteral("close"),
                                         QStringLiteral("Close the connection of PATH without an answer."),
                                         QStringLiteral("PATH"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Answer PATH (its route, else 200) after MS milliseconds."),
                                         QStringLiteral("PATH=MS"));
    const QCommandLineOption fakeMakerOption(QStringLiteral("fake-maker"),
                                             QStringLiteral("Answer as the fake of the maker's web service."));
    const QCommandLineOption fakeUserOption(QStringLiteral("fake-user"),
                                            QStringLiteral("A user of the fake service."),
                                            QStringLiteral("ID,EMAIL,PASSWORD[,DISPLAY NAME]"));
    parser.addOptions({portOption, lifetimeOption, routeOption, silentOption, closeOption, delayOption,
                       fakeMakerOption, fakeUserOption});
    // Any unknown option or a bad value ends the program here with the parser's message; --help
    // prints the options and exits.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    MwTest::TestServer server;
    std::unique_ptr<MwTest::FakeMakerService> fake;
    if (parser.isSet(fakeMakerOption)) {
        fake.reset(new MwTest::FakeMakerService(&server));
        for (const QString& spec : parser.values(fakeUserOption)) {
            // Only the first four comma-separated fields are used, so a display name stops at its
            // first comma: "u1,a@b,pw,Ann Lee" gives display name "Ann Lee", and "u1,a@b,pw" gives
            // an empty one. Fewer than three fields end the program with code 2, like every other
            // bad argument.
            const QStringList parts = spec.split(QLatin1Char(','));
            if (parts.size() < 3) {
                err << "bad --fake-user " << spec << "\n";
                return 2;
            }
            MwTest::FakeUser user;
            user.id = parts.at(0);
            user.email = parts.at(1);
            user.password = parts.at(2);
            user.displayName = parts.value(3);
            fake->addUser(user);
        }
    }
    QHash<QString, MwTest::HttpRoute> routes;
    for (const QString& spec : parser.values(routeOption)) {
        const int eq = spec.indexOf(QLatin1Char('='));
        // A result of -1 (no '=') or 0 (empty path) is rejected.
        if (eq <= 0) {
            err << "bad --route " << spec << "\n";
            return 2;
        }
        const QString rest = spec.mid(eq + 1);
        // Only the first colon splits status from body, so the body may hold colons:
        // "/x=404:gone:now" answers /x with 404 and body "gone:now", while "/x=204" answers with
        // an empty body.
        const int colon = rest.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int status = (colon < 0 ? rest : rest.left(colon)).toInt(&ok);
        if (!ok) {
            err << "bad status in --route " << spec << "\n";
            return 2;
        }
        routes.insert(spec.left(eq), MwTest::HttpRoute::text(status, colon < 0 ? QByteArray() : rest.mid(colon + 1).toUtf8()));
    }
    // Insertion replaces any earlier entry for the same path, so --silent overrides --route,
    // --close overrides both, and the last option of one kind wins.
    for (const QString& path : parser.values(silentOption))
        routes.insert(path, MwTest::HttpRoute::silent());
    for (const QString& path : parser.values(closeOption))
        routes.insert(path, MwTest::HttpRoute::closeEarly());
    for (const QString& spec : parser.values(delayOption)) {
        const int eq = spec.indexOf(QLatin1Char('='));
        const QString path = spec.left(eq);
        // A delay keeps the kind of route the path already has (text, silent or close) and only
        // adds the wait; a path with no route is delayed as 200 "OK".
        MwTest::HttpRoute route = routes.value(path, MwTest::HttpRoute::text(200, "OK"));
        route.delayMs = spec.mid(eq + 1).toInt();
        routes.insert(path, route);
    }
    // Routes are gathered in the hash first so that these overrides are settled before any reaches
    // the server.
    for (auto it = routes.constBegin(); it != routes.constEnd(); ++it)
        server.setRoute(it.key(), it.value());

    // The lifetime is clamped to between one second and one day; a non-numeric value reads as 0
    // and so becomes 1 s. It is passed on in milliseconds.
    const int lifetimeSeconds = qBound(1, parser.value(lifetimeOption).toInt(), 24 * 3600);
    // Port 0 lets the server pick a free port; failing to listen returns 1, apart from the code 2
    // used for bad arguments.
    if (!server.start(lifetimeSeconds * 1000, static_cast<quint16>(parser.value(portOption).toUInt()))) {
        err << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    QObject::connect(&server, &MwTest::TestServer::requestReceived, [&server, &out](int count) {
        // The count is one-based, so request n is at index n-1.
        const MwTest::RecordedRequest request = server.requests().value(count - 1);
        out << "---- request " << count << " (" << request.raw.size() << " bytes)\n"
            << QString::fromUtf8(request.raw) << "\n";
        // Flushing after each request makes the bytes appear at once even when stdout is a pipe or
        // file.
        out.flush();
    });
    // When the lifetime runs out the server stops, which quits the event loop and ends main with
    // exec's result.
    QObject::connect(&server, &MwTest::TestServer::stopped, &app, &QCoreApplication::quit);
    // The address is printed only after start, so the chosen port is known.
    out << "listening on " << server.baseUrl() << " for " << lifetimeSeconds << " s\n";
    out.flush();
    return app.exec();
}
