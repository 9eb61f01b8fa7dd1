// The page's side of the form: it builds the controls the game describes, shows what the game
// sends once a frame, and hands the game its keys, clicks and the slider's level.
'use strict';

(() => {
    const form = document.getElementById('Form1');
    const bar = document.getElementById('Bar');
    const worker = new Worker('muruteka.js');
    const controls = new Map();
    const buttonIndex = { Command1: 0, Command2: 1 };
    const alignments = ['left', 'center', 'right'];

    // The area sits in the middle of the page on whole pixels, so that the bar stays sharp.
    function centre() {
        form.style.left = Math.max(0, Math.floor((window.innerWidth - 638) / 2)) + 'px';
        form.style.top = Math.max(0, Math.floor((window.innerHeight - 444) / 2)) + 'px';
    }
    centre();
    window.addEventListener('resize', centre);

    const scale = window.devicePixelRatio || 1;
    bar.width = Math.round(638 * scale);
    bar.height = Math.round(444 * scale);
    const painter = bar.getContext('2d', { alpha: true });
    painter.scale(scale, scale);

    // Where the page is isolated from other origins, its events reach the game through memory
    // it shares with the Worker, which reads them without waiting for a turn of its own; on a
    // plain host they go as messages. The ring's cells are those worker.js reads.
    const shared = self.crossOriginIsolated && typeof SharedArrayBuffer === 'function';
    const eventTypes = { frame: 1, key: 2, click: 3, slider: 4, shown: 5, steps: 6 };
    // Small, for the Worker takes them at every pump; those that find it full wait their turn.
    const slots = 16;
    const ring = shared ? new Int32Array(new SharedArrayBuffer(4 * (4 + 2 * slots))) : null;
    const [written, taken, frames, firstSlot] = [0, 1, 2, 4];
    // Events that found the ring full, in their order, for the next frame to write.
    const waiting = [];
    function writeWaiting() {
        let count = Atomics.load(ring, written);
        while (waiting.length > 0 && ((count - Atomics.load(ring, taken)) | 0) < slots) {
            const [type, value] = waiting.shift();
            const slot = firstSlot + 2 * (count & (slots - 1));
            ring[slot] = eventTypes[type];
            ring[slot + 1] = value | 0;
            count = (count + 1) | 0;
            Atomics.store(ring, written, count);
        }
        Atomics.notify(ring, written);
    }
    function post(type, value) {
        if (!shared) {
            worker.postMessage({ type, value });
        } else if (type === 'frame') {
            Atomics.add(ring, frames, 1);
            if (waiting.length > 0) {
                writeWaiting();
            }
        } else {
            waiting.push([type, value]);
            writeWaiting();
        }
    }
    worker.postMessage({ type: 'start', ring: shared ? ring.buffer : null });
    const css = (rgb) => '#' + rgb.toString(16).padStart(6, '0');

    function place(element, name, x, y, width, height) {
        element.id = name;
        element.style.left = x + 'px';
        element.style.top = y + 'px';
        element.style.width = width + 'px';
        element.style.height = height + 'px';
        form.appendChild(element);
        controls.set(name, element);
    }

    function show(element, shown) {
        const hadFocus = document.activeElement === element;
        element.hidden = !shown;
        if (shown && element.tagName !== 'DIV') {
            // The rematch button takes Enter and Space; the slider takes the arrow keys.
            if (element.id !== 'Command1') {
                element.focus({ preventScroll: true });
            }
        } else if (!shown && hadFocus) {
            element.blur();
        }
    }

    let slider = null;
    function setLevel(level) {
        const clamped = Math.max(+slider.min, Math.min(+slider.max, level));
        if (clamped !== +slider.value) {
            slider.value = clamped;
        }
        post('slider', +slider.value);
    }

    function confirmSpeed() {
        post('slider', +slider.value);
        post('click', buttonIndex.Command1);
    }

    function addSlider(name, label, x, y, width, height, minimum, maximum, largeStep) {
        slider = document.createElement('input');
        slider.type = 'range';
        slider.min = minimum;
        slider.max = maximum;
        slider.step = 1;
        slider.value = minimum;
        slider.setAttribute('aria-label', label);
        slider.hidden = true;
        place(slider, name, x, y, width, height);
        slider.addEventListener('input', () => post('slider', +slider.value));
        slider.addEventListener('keydown', (event) => {
            if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                confirmSpeed();
            } else if (event.key === 'PageUp' || event.key === 'PageDown') {
                event.preventDefault();
                setLevel(+slider.value + (event.key === 'PageUp' ? largeStep : -largeStep));
            }
        });
        // A click in the track beside the thumb is a large step towards the click, as on the
        // desktop; the thumb itself is dragged.
        const thumb = 17;
        slider.addEventListener('mousedown', (event) => {
            const box = slider.getBoundingClientRect();
            const span = +slider.max - +slider.min;
            const left = box.left + ((+slider.value - +slider.min) / span) * (box.width - thumb);
            if (event.button !== 0 || (event.clientX >= left && event.clientX < left + thumb)) {
                return;
            }
            event.preventDefault();
            slider.focus({ preventScroll: true });
            setLevel(+slider.value + (event.clientX < left ? -largeStep : largeStep));
        });
        // One notch of the wheel is one level; down (or right) goes towards 遅い.
        const notch = [100, 3, 1];
        let remainder = 0;
        slider.addEventListener('wheel', (event) => {
            event.preventDefault();
            remainder += event.deltaY !== 0 ? event.deltaY : event.deltaX;
            const step = notch[event.deltaMode] || 1;
            const notches = Math.trunc(remainder / step);
            remainder -= notches * step;
            if (notches !== 0) {
                setLevel(+slider.value + notches);
            }
        }, { passive: false });
    }

    function addButton(name, text, x, y, width, height, shown) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text;
        button.hidden = !shown;
        place(button, name, x, y, width, height);
        if (name === 'Command1') {
            // While paused the slider keeps the focus, even through a click on OK.
            button.tabIndex = -1;
            button.addEventListener('mousedown', (event) => event.preventDefault());
            button.addEventListener('click', confirmSpeed);
        } else {
            button.addEventListener('click', () => post('click', buttonIndex[name]));
            // Enter presses the button at once and Space when let go, in every browser alike.
            let spaceDown = false;
            button.addEventListener('keydown', (event) => {
                if (event.key === 'Enter') {
                    event.preventDefault();
                    post('click', buttonIndex[name]);
                } else if (event.key === ' ') {
                    event.preventDefault();
                    spaceDown = true;
                }
            });
            button.addEventListener('keyup', (event) => {
                if (event.key === ' ' && spaceDown) {
                    event.preventDefault();
                    spaceDown = false;
                    post('click', buttonIndex[name]);
                }
            });
        }
    }

    function setLines(element, lines) {
        const align = element.style.textAlign;
        element.replaceChildren(...lines.map((line) => {
            const row = document.createElement('div');
            row.textContent = line;
            row.style.textAlign = align;
            return row;
        }));
    }

    const changes = {
        font: (family) => { form.style.fontFamily = family; },
        label: (name, x, y, width, height, alignment, shown) => {
            const label = document.createElement('div');
            label.className = 'label';
            label.style.textAlign = alignments[alignment];
            label.hidden = !shown;
            place(label, name, x, y, width, height);
        },
        button: addButton,
        slider: addSlider,
        lines: (name, lines) => setLines(controls.get(name), lines),
        shown: (name, shown) => show(controls.get(name), shown),
        size: (name, pixels) => { controls.get(name).style.fontSize = pixels + 'px'; },
        colour: (name, rgb) => { controls.get(name).style.color = css(rgb); },
        // How the game takes the page's events, for those who look: shared-memory or asyncify.
        path: (name) => { form.dataset.path = name; },
        rect: (x, y, width, height, rgb) => {
            painter.fillStyle = css(rgb);
            painter.fillRect(x, y, width, height);
        },
    };

    worker.onerror = (error) => console.error('the game stopped:', error.message);
    const query = new URLSearchParams(location.search);
    // A page under test ends its own match after ?deadline= seconds, however busy the match
    // keeps the browser.
    const deadline = Number(query.get('deadline'));
    if (deadline > 0) {
        setTimeout(() => worker.terminate(), deadline * 1000);
    }
    // The benchmark asks with ?steps= for the intervals between that many steps, which the page
    // keeps by speed level for its script to read.
    const steps = Number(query.get('steps'));
    if (steps > 0) {
        window.murutekaSteps = {};
        changes.steps = (speed, intervals) => {
            const kept = window.murutekaSteps[speed] || (window.murutekaSteps[speed] = []);
            kept.push(...intervals);
        };
        post('steps', steps);
    }

    // The moment the first bar is drawn is marked, for the benchmark's start-up figure.
    let barDrawn = false;
    worker.onmessage = (message) => {
        for (const change of message.data) {
            changes[change[0]](...change.slice(1));
        }
        if (!barDrawn && message.data.some((change) => change[0] === 'rect')) {
            barDrawn = true;
            performance.mark('muruteka-first-bar');
        }
    };

    // The game's keys by where they are on the keyboard: the main row's 1 to 3 for the first
    // player, the keypad's for the second while Num Lock is on (Shift turns the keypad's 1 into
    // End without turning Num Lock off), Escape for the pause.
    const mainRow = { Digit1: 49, Digit2: 50, Digit3: 51 };
    const keypad = { Numpad1: 97, Numpad2: 98, Numpad3: 99 };
    function gameKey(event) {
        if (event.isComposing) {
            return 0;
        }
        if (event.code in mainRow) {
            return mainRow[event.code];
        }
        if (event.code in keypad) {
            const digit = String(keypad[event.code] - 96);
            const numLock = event.getModifierState('NumLock') || event.key === digit;
            return numLock ? keypad[event.code] : 0;
        }
        return event.code === 'Escape' ? 27 : 0;
    }

    // A touch screen alone cannot play: until a key comes, the page says that the game needs a
    // keyboard.
    const note = document.getElementById('KeyboardNote');
    const coarse = matchMedia('(any-pointer: coarse)');
    const fine = matchMedia('(any-pointer: fine)');
    let keyCame = false;
    const showNote = () => {
        note.hidden = keyCame || !coarse.matches || fine.matches;
    };
    coarse.addEventListener('change', showNote);
    fine.addEventListener('change', showNote);
    showNote();

    document.addEventListener('keydown', (event) => {
        if (!keyCame) {
            keyCame = true;
            showNote();
        }
        const code = gameKey(event);
        if (code !== 0) {
            // As on the desktop the digits play whatever modifiers are held; with Ctrl, Alt or
            // the system key they are still the browser's shortcuts.
            if (!event.ctrlKey && !event.altKey && !event.metaKey) {
                event.preventDefault();
            }
            post('key', code);
        } else if (event.key === 'Tab' && form.contains(document.activeElement)) {
            // The control that holds the focus keeps it.
            event.preventDefault();
        }
    }, true);

    // A click on the form's background leaves a control's focus alone.
    form.addEventListener('mousedown', (event) => {
        if (event.target === form || event.target === bar || event.target.closest('.label')) {
            event.preventDefault();
        }
    });

    // A hidden page holds its match, which nobody could see or play, until it is shown again.
    const tellShown = () => post('shown', document.visibilityState === 'hidden' ? 0 : 1);
    document.addEventListener('visibilitychange', tellShown);
    tellShown();

    function frame() {
        post('frame', 0);
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
