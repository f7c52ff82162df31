<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>UiStrings</name>
    <message>
        <source>Travlen Mirrowscape</source>
        <comment>the global app name presented to the user</comment>
        <translation>[Ťřåvłéñ Mîřřöwšçåpé]</translation>
    </message>
    <message>
        <source>Choose Movie Files</source>
        <translation>[Çĥööšé Mövîé Fîłéš]</translation>
    </message>
    <message>
        <source>Flag Selected Movies</source>
        <comment>flag Button ToolTip</comment>
        <translation>[Fłåĝ Šéłéçťéð Mövîéš]</translation>
    </message>
    <message>
        <source>Unflag Selected Movies</source>
        <comment>unflag Button ToolTip</comment>
        <translation>[Úñfłåĝ Šéłéçťéð Mövîéš]</translation>
    </message>
</context>
<context>
    <name>SelectLanguageDlg</name>
    <message>
        <source>Select Language</source>
        <translation>[Šéłéçť Łåñĝûåĝé]</translation>
    </message>
    <message>
        <source>Please choose your language.</source>
        <translation>[Þłéåšé çĥööšé ýöûř łåñĝûåĝé.]</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>[Éxîť]</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>[Ñéxť]</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This movie is already in the upload list.</source>
        <translation>[Ťĥîš mövîé îš åłřéåðý îñ ťĥé ûþłöåð łîšť.]</translation>
    </message>
    <message>
        <source>Movie Files (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)</source>
        <comment>supported movie file types - do not change the file extensions</comment>
        <translation>[Mövîé Fîłéš] (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)</translation>
    </message>
</context>
</TS>
