// The Worker's side of the page: the messages the document sends, a turn for the browser
// between two looks at them, and the measure of text for the labels' breaking.
'use strict';

var murutekaBatch = [];
var murutekaEvents = [];
var murutekaWake = null;

const murutekaEventTypes = { frame: 1, key: 2, click: 3, slider: 4, steps: 5 };

self.onmessage = (message) => {
    const event = message.data;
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
