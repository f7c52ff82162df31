<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>UiStrings</name>
    <message>
        <source>Travlen Mirrowscape</source>
        <comment>the global app name presented to the user</comment>
        <translation>Travlen Mirrowscape</translation>
    </message>
    <message>
        <source>Choose Movie Files</source>
        <translation>Filmdateien auswählen</translation>
    </message>
    <message>
        <source>Flag Selected Movies</source>
        <comment>flag Button ToolTip</comment>
        <translation>Ausgewählte Filme markieren</translation>
    </message>
    <message>
        <source>Unflag Selected Movies</source>
        <comment>unflag Button ToolTip</comment>
        <translation>Markierung der ausgewählten Filme aufheben</translation>
    </message>
</context>
<context>
    <name>SelectLanguageDlg</name>
    <message>
        <source>Select Language</source>
        <translation>Sprache wählen</translation>
    </message>
    <message>
        <source>Please choose your language.</source>
        <translation>Bitte wählen Sie Ihre Sprache.</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This movie is already in the upload list.</source>
        <translation>Dieser Film ist bereits in der Upload-Liste.</translation>
    </message>
    <message>
        <source>Movie Files (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)</source>
        <comment>supported movie file types - do not change the file extensions</comment>
        <translation>Filmdateien (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)</translation>
    </message>
</context>
</TS>
