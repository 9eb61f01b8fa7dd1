// The Worker's side of the page: the messages the document sends, a turn for the browser
// between two looks at them, and the measure of text for the labels' breaking.
//
// A page that is isolated from other origins shares memory with us instead: it writes its
// events into a ring of 32-bit cells and counts its frames beside it, and we read them without
// giving the browser a turn, and sleep on the ring while nothing runs.
'use strict';

var murutekaBatch = [];
var murutekaEvents = [];
var murutekaWake = null;
var murutekaRing = null;

const murutekaEventTypes = { frame: 1, key: 2, click: 3, slider: 4, shown: 5, steps: 6 };

// The ring's cells: the events written so far, those taken, the frames drawn, then the slots,
// an event's type and value each.
const murutekaWritten = 0;
const murutekaTaken = 1;
const murutekaFrames = 2;
const murutekaSlots = 4;
let murutekaFramesSeen = 0;

// The game starts once the page has said how its events come.
let murutekaStarted = false;
let murutekaHeld = false;
Module['preRun'] = [() => {
    if (!murutekaStarted) {
        murutekaHeld = true;
        addRunDependency('muruteka-start');
    }
}];

function murutekaStart(ring) {
    murutekaRing = ring ? new Int32Array(ring) : null;
    murutekaBatch.push(['path', murutekaRing !== null ? 'shared-memory' : 'asyncify']);
    murutekaStarted = true;
    if (murutekaHeld) {
        removeRunDependency('muruteka-start');
    }
}

self.onmessage = (message) => {
    const event = message.data;
    if (event.type === 'start') {
        murutekaStart(event.ring);
        return;
    }
    murutekaEvents.push([murutekaEventTypes[event.type], event.value | 0]);
    if (murutekaWake !== null) {
        const wake = murutekaWake;
        murutekaWake = null;
        wake();
    }
};

// A message to ourselves comes back after every message already queued, with no timer's clamp.
const murutekaChannel = new MessageChannel();
let murutekaYielded = null;
murutekaChannel.port1.onmessage = () => {
    const resume = murutekaYielded;
    murutekaYielded = null;
    resume();
};

function murutekaYield() {
    return new Promise((resolve) => {
        murutekaYielded = resolve;
        murutekaChannel.port2.postMessage(0);
    });
}

function murutekaWait() {
    if (murutekaEvents.length > 0) {
        return Promise.resolve();
    }
    return new Promise((resolve) => {
        murutekaWake = resolve;
    });
}

// Queues what the page has written to the shared ring since the last look; false where the page
// shares no memory. With `sleepMs`, waits that long at most for an event when none has come.
function murutekaTake(sleepMs) {
    const ring = murutekaRing;
    if (ring === null) {
        return false;
    }
    const slots = (ring.length - murutekaSlots) >> 1;
    let taken = Atomics.load(ring, murutekaTaken);
    if (sleepMs > 0 && murutekaEvents.length === 0 && Atomics.load(ring, murutekaWritten) === taken) {
        Atomics.wait(ring, murutekaWritten, taken, sleepMs);
    }
    const frames = Atomics.load(ring, murutekaFrames);
    if (frames !== murutekaFramesSeen) {
        murutekaFramesSeen = frames;
        murutekaEvents.push([murutekaEventTypes.frame, 0]);
    }
    const written = Atomics.load(ring, murutekaWritten);
    while (taken !== written) {
        const slot = murutekaSlots + 2 * (taken & (slots - 1));
        murutekaEvents.push([ring[slot], ring[slot + 1]]);
        taken = (taken + 1) | 0;
    }
    Atomics.store(ring, murutekaTaken, taken);
    return true;
}

let murutekaMeasure = null;
let murutekaFamily = '';

function murutekaAdvance(text, pixels) {
    if (murutekaMeasure === null) {
        murutekaMeasure = new OffscreenCanvas(1, 1).getContext('2d');
        for (const change of murutekaBatch) {
            if (change[0] === 'font') {
                murutekaFamily = change[1];
            }
        }
    }
    murutekaMeasure.font = pixels + 'px ' + murutekaFamily;
    return Math.ceil(murutekaMeasure.measureText(text).width);
}
