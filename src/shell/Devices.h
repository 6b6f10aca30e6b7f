#pragma once
// The devices the documents drive: the camera of the live document, the camera
// controllers, the instrument's sound-card input and its laser.

class CDocument;
class ICameraControllers;
class ICameraDriver;
class IMovieCamera;
class ITav1Input;

struct Devices {
    // The camera driver of the live document opened last, while that document exists: the
    // shell's idle pass pumps it and the commands ask it whether the camera grabs or records.
    ICameraDriver* cameraDriver = nullptr;
    // The camera controllers, installed by the program before it starts: start-up loads them
    // before any camera opens.
    ICameraControllers* cameraControllers = nullptr;
    // The instrument's sound-card input, installed by the program before it starts: start-up
    // opens it, the idle pass pumps it, the live document tells it of starts and freezes.
    ITav1Input* tav1 = nullptr;
    // The instrument's laser as the program last switched it, with or without an instrument
    // there: the instrument document switches it on with its monitor's run and off as the run
    // stops and as any instrument document goes, its Laser command in between.
    bool tav1Laser = false;

    // The camera driver as the movie store reaches it (null without one): the video
    // documents record from it and take their colour mode, rate and interlace from it.
    IMovieCamera* movieCamera() const;
};

// The devices of the program a document was made in.
Devices& devicesOf(const CDocument& doc);
