// Stores an account the way the program does (VUser::savePreferences), for
// the process tests: arguments id, user name, e-mail and password.
#include <QCoreApplication>

#include <VUser.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5)
        return 2;
    VUser user;
    user.setCredentials(args.at(1), args.at(2), args.at(3), args.at(4), QString());
    return user.savePreferences() ? 0 : 1;
}
