<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>WelcomePage</name>
    <message>
        <source>Form</source>
        <translation>~Form</translation>
    </message>
    <message>
        <source>WELCOME</source>
        <translation>~WELCOME</translation>
    </message>
    <message>
        <source>Thanks for choosing Travlen.</source>
        <translation>~Thanks for choosing Travlen.</translation>
    </message>
    <message>
        <source>We'll take you through some steps to set up your camera for the first time.  You can exit this introduction at any time.</source>
        <translation>~We'll take you through some steps to set up your camera for the first time.  You can exit this introduction at any time.</translation>
    </message>
</context>
<context>
    <name>ConfigurePage</name>
    <message>
        <source>Form</source>
        <translation>~Form</translation>
    </message>
    <message>
        <source>CONFIGURE CAMERA</source>
        <translation>~CONFIGURE CAMERA</translation>
    </message>
    <message>
        <source>Your camera has a switch that lets you store two different video capture settings to choose from when you go out and shoot.</source>
        <translation>~Your camera has a switch that lets you store two different video capture settings to choose from when you go out and shoot.</translation>
    </message>
    <message>
        <source>Position 1</source>
        <translation>~Position 1</translation>
    </message>
    <message>
        <source>Position 2</source>
        <translation>~Position 2</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>~Mode</translation>
    </message>
    <message>
        <source>Photo taken every</source>
        <translation>~Photo taken every</translation>
    </message>
</context>
<context>
    <name>FirstTimeExperienceDialog</name>
    <message>
        <source>Welcome</source>
        <translation>~Welcome</translation>
    </message>
    <message>
        <source>Configure Camera</source>
        <translation>~Configure Camera</translation>
    </message>
    <message>
        <source>Save &amp;&amp; Close</source>
        <comment>first time experience dialog done button text for no internet case (no register camera)</comment>
        <translation>~Save &amp;&amp; Close</translation>
    </message>
    <message>
        <source>Get Started</source>
        <comment>first time experience dialog next button on the very first screen.</comment>
        <translation>~Get Started</translation>
    </message>
    <message>
        <source>Next</source>
        <comment>first time experience dialog next button</comment>
        <translation>~Next</translation>
    </message>
</context>
<context>
    <name>FteConfigurePage</name>
    <message>
        <source>You can set your camera to capture video at different resolutions and rates.</source>
        <translation>~You can set your camera to capture video at different resolutions and rates.</translation>
    </message>
    <message>
        <source> / %1fps</source>
        <translation>~ / %1fps</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <comment>still frame ever %1 seconds</comment>
        <translation>~%1 seconds</translation>
    </message>
    <message>
        <source>%1 second</source>
        <comment>still frame ever %1 second (singular)</comment>
        <translation>~%1 second</translation>
    </message>
</context>
</TS>
