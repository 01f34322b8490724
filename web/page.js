// The page around the WebAssembly core: the fields, Start, the view's canvas,
// its menu, turning by hand, Save Turn's dialog and the error box. Everything
// the desktop program computes (reading, hints, pastes, turning, drawing, the
// animation's file) comes from the core; this file only moves texts, pixels
// and files between it and the page.
'use strict';

(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const strictDecoder = new TextDecoder('utf-8', { fatal: true });
  // fields: the panel's fourteen; entries: those and the formula's field, in
  // the order the core numbers them.
  let fields, formula, entries, canvas, context, width, height;

  // ---- Texts across the boundary: UTF-8 with their lengths, on the heap (a
  // field may hold far more than the stack does).
  function withBytes(bytes, call) {
    const address = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, address);
    HEAPU8[address + bytes.length] = 0;
    try {
      return call(address, bytes.length);
    } finally {
      _free(address);
    }
  }
  function withText(text, call) {
    return withBytes(encoder.encode(text), call);
  }
  // Several texts at once: call takes each one's address and length in turn.
  function withTexts(texts, call) {
    if (!texts.length) return call();
    return withText(texts[0], (address, length) =>
      withTexts(texts.slice(1), (...rest) => call(address, length, ...rest)));
  }
  function handed(address) {
    return decoder.decode(HEAPU8.slice(address, address + _PageHandedLength()));
  }
  // The texts the core holds, as last sent to it or read back from it: a field
  // whose text is the same is not sent again (for a Start with the same texts,
  // sending them took longer than the rest of the page's part). Only
  // setTexts and fieldsFromTexts set the core's texts, and both keep this.
  const held = [];
  function setTexts() {
    entries.forEach((field, i) => {
      const text = field.value;
      if (held[i] === text) return;
      withText(text, (address, length) => _PageSetText(i, address, length));
      held[i] = text;
    });
  }

  // ---- The fields.
  function showHint(field) {
    const hint = withText(field.value, (address, length) => handed(_PageHint(address, length)));
    field.classList.toggle('hinted', hint !== '');
    // The whole text when it does not fit, then the hint: what the desktop's tooltip shows.
    const lines = [];
    if (field.scrollWidth > field.clientWidth)
      lines.push(withText(field.value, (address, length) => handed(_PageShownText(address, length))));
    if (hint) lines.push(hint);
    field.title = lines.join('\n');
  }
  function setField(field, text) {
    field.value = text;
    showHint(field);
  }
  // A pasted or dropped text goes in up to its first line break.
  function insertPasted(field, text) {
    const kept = withText(text, (address, length) => handed(_PagePasted(address, length)));
    // As typing inserts, so that Undo takes it back; where the browser will
    // not, straight into the text.
    field.focus();
    if (!document.execCommand('insertText', false, kept)) {
      field.setRangeText(kept, field.selectionStart, field.selectionEnd, 'end');
    }
    if (field !== formula) showHint(field); // a formula is no number: no hint
  }
  function pasted(event) {
    const text = event.clipboardData && event.clipboardData.getData('text/plain');
    if (text == null) return;
    event.preventDefault();
    insertPasted(event.target, text);
  }
  function dropped(event) {
    if (event.dataTransfer && event.dataTransfer.files && event.dataTransfer.files.length) return; // a picture file
    const text = event.dataTransfer && event.dataTransfer.getData('text/plain');
    if (text == null) return;
    event.preventDefault();
    event.target.focus();
    insertPasted(event.target, text);
  }

  // ---- Drawing: the core's run queue decides what is drawn when (a Start,
  // or a turn position drawn whole); this only asks and lets the queue run.
  Module.showView = () => {
    const view = document.getElementById('Draw3D');
    if (view.hidden) {
      view.hidden = false;
      fitCanvas(); // its place is known only now
    }
  };
  // One ImageData over the RGBA picture, made again only when the memory it
  // looks into has moved (the WebAssembly memory grew) or is another.
  let picture = null;
  Module.paintRectangle = (address, left, top, w, h) => {
    if (!picture || picture.data.buffer !== HEAPU8.buffer || picture.data.byteOffset !== address) {
      picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, address, width * height * 4), width, height);
    }
    context.putImageData(picture, 0, 0, left, top, w, h);
  };
  Module.showBox = (address, length) => showBox(decoder.decode(HEAPU8.slice(address, address + length)));
  // Runs the queue unless it runs already: then the drawing in progress ends
  // at its next curve and the queue goes on with the newest request.
  async function run() {
    if (_PageRunning()) return;
    document.body.dataset.state = 'drawing';
    try {
      await ccall('PageRun', null, [], [], { async: true });
    } finally { // whatever happened, the next request is not refused
      if (!_PageRunning()) {
        // The address follows each Start and each gesture's end, not every
        // frame of one (browsers limit how often it may change, and a
        // gesture's positions must not take the place of the step before it).
        if (!_PageTurning()) updateLink(linkMode);
        linkMode = 'push';
        document.body.dataset.state = 'idle';
      }
    }
  }

  // ---- The address is the picture: the texts the canvas was drawn from in
  // its fragment, as Save puts them in the file (none before anything is
  // drawn). Each step of the views seen (a Start, the end of a turn, zoom or
  // pan, Home, an opened picture) is an entry of the browser's history, so its
  // Back and Forward walk them and a reload keeps the one shown.
  // linkMode: how the next drawing's address goes in: a new entry ('push'), or
  // in place of the one shown ('replace': a drawing of an address the browser
  // went to, which already has its entry).
  let linkMode = 'push';
  let lastHash = null; // the fragment last put in the address or opened from it
  function updateLink(mode = 'push') {
    const link = handed(_PageLink());
    const fragment = link ? '#' + link : '';
    // Changing the address is a round trip to the browser's own process (near
    // a millisecond in Chromium, longer than the drawing): not when it says
    // this already, as it does after a Start with the same texts.
    if (location.hash === fragment) {
      lastHash = location.hash;
      return;
    }
    const address = fragment || location.pathname + location.search;
    try {
      // The first picture takes the place of the address without one.
      if (mode === 'push' && location.hash) history.pushState(null, '', address);
      else history.replaceState(history.state, '', address);
    } catch (error) { /* an address the browser will not take: the old one stays */ }
    lastHash = location.hash;
  }
  // The fields from the texts the core was given (by a link or a picture).
  // A text a field cannot show as it is (bytes that are not UTF-8, a line
  // break, which a field drops) goes back to the core as the field holds it,
  // so that the field, the core and the next link agree.
  function fieldsFromTexts() {
    entries.forEach((field, i) => {
      const address = _PageText(i);
      const bytes = HEAPU8.slice(address, address + _PageHandedLength());
      try {
        held[i] = strictDecoder.decode(bytes);
      } catch (error) {
        held[i] = undefined;
      }
      const text = held[i] === undefined ? decoder.decode(bytes) : held[i];
      if (field === formula) field.value = text;
      else setField(field, text);
    });
    setTexts();
  }
  // The picture of the address: the page's own at first (where Home goes),
  // else one the browser went to (Back, Forward, a fragment typed), drawn as
  // a Start draws without a step of its own.
  function openLink(first) {
    lastHash = location.hash;
    const fragment = location.hash.slice(1);
    if (!fragment) return;
    const error = withText(fragment, (address, length) => handed(_PageOpenLink(address, length)));
    if (error) {
      showBox('This address\u2019s entries cannot be read: ' + error + '.');
      return;
    }
    fieldsFromTexts();
    linkMode = 'replace';
    if (first) start();
    else drawAsStart();
  }
  // Back or Forward (popstate, and hashchange after it in some browsers: the
  // address is opened once).
  function addressChanged() {
    if (location.hash !== lastHash) openLink(false);
  }
  async function copyLink() {
    endTurn();
    updateLink();
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      showBox('This browser cannot put text on the clipboard. The address bar holds the link.');
      return;
    }
    try {
      await navigator.clipboard.writeText(location.href);
    } catch (error) {
      showBox('Cannot copy the link: ' + (error && error.message ? error.message : error));
    }
  }
  // A picture graph3d saved, dropped on the page or pasted: its entries,
  // drawn. name is what the box calls it.
  async function openPicture(blob, name) {
    const tooLarge = withText(name, (at, length) => handed(_PagePictureSizeProblem(blob.size, at, length)));
    if (tooLarge) {
      showBox(tooLarge);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await blob.arrayBuffer());
    } catch (error) {
      showBox('Cannot read ' + name + ': ' + (error && error.message ? error.message : error));
      return;
    }
    const problem = withBytes(bytes, (address, length) =>
      withText(name, (at, nameLength) => handed(_PageOpenPicture(address, length, at, nameLength))));
    if (problem) {
      showBox(problem);
      return;
    }
    fieldsFromTexts();
    start();
  }
  // Paste (Ctrl+V) anywhere but in a field: the entries of a pasted picture,
  // or of a picture file copied in a file manager, where the browser hands
  // one over.
  function pastedOnPage(event) {
    if (entries.includes(event.target)) return;
    // On Linux the middle button pastes the text last selected when it is
    // let go: here it panned, and pastes nothing.
    if (performance.now() - middleUpAt < 500) {
      event.preventDefault();
      return;
    }
    const files = event.clipboardData ? [...event.clipboardData.files] : [];
    event.preventDefault();
    const name = handed(_PagePastedName());
    if (!files.length) {
      showBox(handed(_PageNoPictureToPaste()));
      return;
    }
    openPicture(files[0], files[0].type === 'image/png' ? name : files[0].name);
  }
  // The menu's Paste Entries: the clipboard as the browser lets the page read it.
  async function pasteEntries() {
    if (!navigator.clipboard || !navigator.clipboard.read) {
      showBox('This browser does not let the page read the clipboard: press Ctrl+V over the picture.');
      return;
    }
    try {
      for (const item of await navigator.clipboard.read()) {
        if (item.types.includes('image/png')) {
          openPicture(await item.getType('image/png'), handed(_PagePastedName()));
          return;
        }
      }
      showBox(handed(_PageNoPictureToPaste()));
    } catch (error) {
      showBox('Cannot read the clipboard: ' + (error && error.message ? error.message : error));
    }
  }
  function droppedOnPage(event) {
    const files = event.dataTransfer && event.dataTransfer.files;
    if (!files || !files.length) return;
    event.preventDefault();
    openPicture(files[0], files[0].name);
  }
  // Start, from the fields as they are: where Home goes back to, and a step.
  // A Start pressed past the box (only a script can, the box being modal)
  // closes it first. A gesture going on ends.
  function start() {
    setTexts();
    _PageStarted();
    drawAsStart();
  }
  // A drawing as a Start draws, without moving Home: Back, Forward, Home.
  function drawAsStart() {
    const box = document.getElementById('box');
    if (box.open) box.close();
    setTexts();
    endGestures();
    _PageAsk(0);
    run();
  }
  // Home (the key, a double click or tap): the fields of the last Start.
  function home() {
    endGestures();
    if (!_PageHome()) return;
    fieldsFromTexts();
    drawAsStart();
  }
  // Return in a field draws, as in a web form.
  function startOnEnter(event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      start();
    }
  }
  // A turn position, from the fields as they are: drawn whole at once.
  function turn() {
    setTexts();
    _PageAsk(1);
    run();
  }
  // The turn by hand is over, however it ended: its last position's box, if
  // it cannot be drawn, and the address.
  function endTurn() {
    clearTimeout(burstTimer);
    if (_PageEndTurn()) run();
  }
  // Before anything else is drawn: a drag, pinch or wheel burst going on
  // ends (its failure, if any, is the drawing's to tell now).
  function endGestures() {
    clearTimeout(burstTimer);
    drag = null;
    pinch = null;
    if (_PageEndTurn()) {
      run();
      // Its end is a step, before whatever comes next begins (a turn or pan
      // drawn without one, it is drawn already: the run is done).
      if (!_PageRunning()) updateLink();
    }
  }

  // ---- The error box: modal, its text the only text of the alertdialog; the
  // focus goes back where it was when it closes.
  let focusBeforeBox = null;
  function showBox(message) {
    const box = document.getElementById('box');
    if (box.open) box.close();
    document.getElementById('box-text').textContent = message;
    focusBeforeBox = document.activeElement;
    box.showModal();
    document.getElementById('box-ok').focus();
  }
  function boxClosed() {
    // 'close' comes a task after the box closed: by then a newer box may be up.
    if (document.getElementById('box').open) return;
    // A closed box says nothing, to a screen reader or a script alike.
    document.getElementById('box-text').textContent = '';
    if (focusBeforeBox && focusBeforeBox.focus) focusBeforeBox.focus();
    focusBeforeBox = null;
  }

  // ---- The canvas: whole device pixels per raster pixel.
  function fitCanvas() {
    // A hidden view has no place yet: asking for one would only lay the page
    // out for nothing (showView fits it when it shows).
    if (document.getElementById('Draw3D').hidden) return;
    const ratio = window.devicePixelRatio || 1;
    const factor = Math.max(1, Math.floor(ratio + 1e-9));
    canvas.style.width = (width * factor / ratio) + 'px';
    canvas.style.height = (height * factor / ratio) + 'px';
    // The canvas starts on a whole device pixel too, or every pixel straddles
    // two: at a place that is a whole number of CSS pixels and of device pixels
    // (every 2 CSS pixels at a ratio of 1.5), as layout keeps whole CSS pixels exact.
    canvas.style.margin = '0';
    let unit = 1;
    while (unit < 64 && Math.abs(unit * ratio - Math.round(unit * ratio)) > 1e-6) unit += 1;
    const r = canvas.getBoundingClientRect();
    const shift = (at) => Math.ceil(Math.round(at) / unit) * unit - Math.round(at);
    canvas.style.marginLeft = shift(r.left + window.scrollX) + 'px';
    canvas.style.marginTop = shift(r.top + window.scrollY) + 'px';
  }

  // The ratio changes with the zoom and when the window moves to another
  // screen; either changes the canvas's size in device pixels.
  function watchRatio() {
    try {
      new ResizeObserver(fitCanvas).observe(canvas, { box: 'device-pixel-content-box' });
    } catch (error) { // a browser without that box: ask the media query
      const listen = () => {
        fitCanvas();
        matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
          .addEventListener('change', listen, { once: true });
      };
      listen();
    }
  }
  function rasterPixels(cssPixels) {
    return Math.round(cssPixels * width / canvas.getBoundingClientRect().width);
  }

  // ---- Copy and Save Picture: the canvas holds the raster pixel for pixel;
  // the browser's PNG of it gets the entries of its picture put in, as the
  // desktop writes them.
  async function pictureBlob() {
    const made = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!made) throw new Error('the browser made no PNG of the picture');
    const png = new Uint8Array(await made.arrayBuffer());
    return withBytes(png, (address, length) => {
      const given = _PagePngWithEntries(address, length);
      return new Blob([HEAPU8.slice(given, given + _PageHandedLength())], { type: 'image/png' });
    });
  }
  async function copyPicture() {
    if (typeof ClipboardItem === 'undefined' || !navigator.clipboard || !navigator.clipboard.write) {
      showBox('This browser cannot put a picture on the clipboard. Save Picture\u2026 (Ctrl+S) saves it as a file.');
      return;
    }
    try {
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': pictureBlob() })]);
    } catch (error) {
      showBox('Cannot copy the picture: ' + (error && error.message ? error.message : error));
    }
  }
  // A file saved as the browser saves a link's: to its downloads, or where
  // the user says.
  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  async function savePicture() {
    try {
      download(await pictureBlob(), 'graph3d.png');
    } catch (error) {
      showBox('Cannot save the picture: ' + (error && error.message ? error.message : error));
    }
  }

  // ---- Save Turn: the dialog's texts go to the core as typed; it reads them
  // (its message names a field it cannot read), draws every frame from the
  // texts the fields hold and makes the file, which is saved as a picture is.
  // A value that cannot be read keeps the dialog open under the box, and has
  // the focus when the box closes.
  const turnDialog = () => document.getElementById('turn');
  let focusBeforeTurn = null;
  let makingTurn = false;
  function openTurnDialog() {
    if (turnDialog().open) return;
    focusBeforeTurn = document.activeElement;
    turnDialog().showModal();
    const angle = document.getElementById('TurnAngle');
    angle.focus();
    angle.select();
  }
  function turnDialogClosed() {
    // A box shown as the dialog closed (a warning) has the focus, and gives
    // it back itself.
    if (!document.getElementById('box').open && focusBeforeTurn && focusBeforeTurn.focus) focusBeforeTurn.focus();
  }
  async function saveTurn(event) {
    event.preventDefault();
    if (makingTurn) return;
    makingTurn = true;
    const status = document.getElementById('turn-status');
    const settings = ['TurnAngle', 'TurnTilt', 'TurnFrames', 'TurnFps'].map((id) => document.getElementById(id));
    const gif = document.getElementById('TurnFormat').value === 'gif';
    try {
      // The frames take the thread for a while: the status is painted first.
      status.textContent = 'Drawing the frames\u2026';
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      if (!turnDialog().open) return; // cancelled meanwhile
      setTexts();
      const at = withTexts(settings.map((field) => field.value), (...args) => _PageSaveTurn(...args, gif ? 1 : 0));
      const file = HEAPU8.slice(at, at + _PageHandedLength());
      const message = handed(_PageTurnMessage());
      const refused = settings[_PageTurnRefused()];
      if (refused) {
        refused.focus();
        refused.select();
      }
      if (file.length) {
        turnDialog().close();
        turnDialogClosed();
        download(new Blob([file], { type: gif ? 'image/gif' : 'image/png' }),
                 gif ? 'graph3d-turn.gif' : 'graph3d-turn.png');
      }
      // Why nothing was saved, or which frames could not be drawn whole.
      if (message) showBox(message);
    } finally {
      status.textContent = '';
      makingTurn = false;
    }
  }

  // ---- The view's menu.
  const menu = () => document.getElementById('menu');
  function openMenu(x, y) {
    const m = menu();
    m.hidden = false;
    m.style.left = Math.min(x, window.innerWidth - m.offsetWidth - 2) + 'px';
    m.style.top = Math.min(y, window.innerHeight - m.offsetHeight - 2) + 'px';
    m.querySelector('button').focus();
  }
  function closeMenu() {
    if (!menu().hidden) {
      menu().hidden = true;
      canvas.focus();
    }
  }

  // ---- Turning, zooming and panning by hand: each drag or pinch position
  // from where it began (the core keeps where, and what Escape puts back),
  // each wheel notch from the window the fields hold, drawn in the animation
  // frame after the event, the newest position only, so the canvas shows one
  // whole picture a frame however fast the events come.
  let drag = null;  // a pointer turning (kind 'turn') or panning ('pan')
  let pinch = null; // two fingers zooming and panning
  const touches = new Map(); // the fingers on the canvas, by pointer
  let liftedFromPinch = false; // a finger left of a pinch turns nothing
  let lastTap = null;
  let touchHomeAt = -Infinity;
  let middleUpAt = -Infinity; // when the middle button was last let go over the canvas
  let stillClicks = 0; // presses in a row let go where they went down (a double click is two)
  let viewChanged = false; // a wheel notch or key set the fields: draw them
  let burstTimer = 0;
  let frameAsked = false;
  function setProjection(joined) {
    if (!joined) return false;
    joined.split('\t').forEach((text, i) => setField(fields[i], text));
    return true;
  }
  function setScale(joined) {
    if (!joined) return false;
    joined.split('\t').forEach((text, i) => setField(fields[6 + i], text));
    return true;
  }
  function askFrame() {
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(frame);
    }
  }
  // Where a pointer is, in raster pixels (not rounded).
  function rasterPoint(x, y) {
    const r = canvas.getBoundingClientRect();
    return [(x - r.left) * width / r.width, (y - r.top) * height / r.height];
  }
  function pinchGeometry() {
    const [a, b] = [...touches.values()].map((p) => rasterPoint(p.x, p.y));
    return [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, Math.hypot(a[0] - b[0], a[1] - b[1])];
  }
  function drawDragPosition() {
    if (!drag || !drag.at) return;
    const at = drag.at;
    drag.at = null;
    if (drag.kind === 'pan' ? setScale(handed(_PagePanTo(at[0], at[1])))
                            : setProjection(handed(_PageDragTo(at[0], at[1])))) turn();
  }
  function drawPinch() {
    if (!pinch || !pinch.moved) return;
    pinch.moved = false;
    const [x, y, distance] = pinchGeometry();
    if (setScale(handed(_PagePinchTo(x, y, distance)))) turn();
  }
  function frame() {
    frameAsked = false;
    drawDragPosition();
    drawPinch();
    if (viewChanged) {
      viewChanged = false;
      turn();
    }
  }
  function beginPinch() {
    // A finger that began to turn before the second came down meant a pinch:
    // its turn goes back.
    if (drag && drag.moved && drag.kind === 'turn') {
      drag = null;
      if (setProjection(handed(_PageCancelTurn()))) turn();
    }
    endGestures();
    setTexts();
    const [x, y, distance] = pinchGeometry();
    if (_PageBeginPinch(x, y, distance)) pinch = { moved: false };
  }
  function pointerDown(event) {
    if (event.pointerType === 'touch') {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.size === 2) {
        beginPinch();
        event.preventDefault();
        return;
      }
      if (touches.size > 2 || liftedFromPinch) return;
    }
    // The middle button, or Shift with the left one as it goes down, pans.
    const pans = event.button === 1 || (event.button === 0 && event.shiftKey);
    if (event.button !== 0 && !pans) return;
    if (drag) return;
    // Not scrolled into view: the page would move under the pointer or fingers.
    canvas.focus({ preventScroll: true });
    // A pointer that is no longer down (or one a script made up) cannot be
    // captured; the drag goes on without.
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (error) { /* not captured */ }
    drag = { kind: pans ? 'pan' : 'turn', id: event.pointerId, mask: event.button === 1 ? 4 : 1,
             x: event.clientX, y: event.clientY, moved: false, at: null };
    event.preventDefault();
  }
  function pointerMove(event) {
    if (touches.has(event.pointerId)) {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (pinch) {
        pinch.moved = true;
        askFrame();
        return;
      }
    }
    if (!drag || drag.id !== event.pointerId || !(event.buttons & drag.mask)) return;
    let across, down;
    if (drag.kind === 'pan') { // the picture follows the pointer, between pixels too
      const [x0, y0] = rasterPoint(drag.x, drag.y), [x1, y1] = rasterPoint(event.clientX, event.clientY);
      [across, down] = [x1 - x0, y1 - y0];
    } else {
      across = rasterPixels(event.clientX - drag.x);
      down = rasterPixels(event.clientY - drag.y);
    }
    if (!drag.moved && across === 0 && down === 0) return;
    if (!drag.moved) {
      const moving = drag;
      endGestures(); // a wheel's burst going on ends first
      drag = moving;
      drag.moved = true;
      setTexts();
      if (drag.kind === 'pan') _PageBeginPan();
      else _PageBeginDrag();
    }
    drag.at = [across, down];
    askFrame();
  }
  function pointerUp(event) {
    if (touches.delete(event.pointerId) && pinch) {
      // The pinch is over when a finger leaves; the one left turns nothing.
      drawPinch();
      pinch = null;
      liftedFromPinch = true;
      endTurn();
    }
    if (touches.size === 0) liftedFromPinch = false;
    if (!drag || drag.id !== event.pointerId) return;
    // The position released at is drawn now, not a frame later.
    drawDragPosition();
    const moved = drag.moved;
    drag = null;
    stillClicks = moved ? 0 : stillClicks + 1;
    if (moved) endTurn();
    else if (event.pointerType === 'touch') tapped(event);
  }
  function pointerCancel(event) {
    if (touches.delete(event.pointerId) && pinch) {
      pinch = null;
      endTurn();
    }
    if (drag && drag.id === event.pointerId) {
      const moved = drag.moved;
      drag = null;
      if (moved) endTurn();
    }
  }
  // Two taps close together, in time and place: Home.
  function tapped(event) {
    const now = performance.now();
    if (lastTap && now - lastTap.t < 300 && Math.hypot(event.clientX - lastTap.x, event.clientY - lastTap.y) < 30) {
      lastTap = null;
      touchHomeAt = now;
      home();
    } else {
      lastTap = { t: now, x: event.clientX, y: event.clientY };
    }
  }
  // The wheel over the canvas (not the page's scrolling): notches of 120
  // pixels, or 3 lines; a smooth-scrolling device's smaller deltas in
  // proportion. Each zooms the window the fields hold, at once; the picture
  // comes in the next frame. The burst ends once the wheel has rested.
  function wheel(event) {
    event.preventDefault();
    if (drag || pinch) return;
    const perNotch = event.deltaMode === 1 ? 3 : event.deltaMode === 2 ? 1 : 120;
    const notches = -event.deltaY / perNotch;
    if (!notches) return;
    setTexts();
    const [x, y] = rasterPoint(event.clientX, event.clientY);
    if (setScale(handed(_PageZoom(notches, x, y, performance.now())))) {
      viewChanged = true;
      askFrame();
    }
    clearTimeout(burstTimer);
    burstTimer = setTimeout(burstRested, _PageBurstRest());
  }
  function burstRested() {
    const over = _PageBurstOver(performance.now());
    if (over > 0) endTurn();
    else if (over === 0) burstTimer = setTimeout(burstRested, 5); // a timer a little early
  }
  function viewKey(event) {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.key];
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (steps && plain) {
      event.preventDefault();
      setTexts();
      // Shift pans a tenth of the window; without it the arrows turn.
      if (event.shiftKey ? setScale(handed(_PageKeyPan(steps[0], steps[1])))
                         : setProjection(handed(_PageStep(steps[0], steps[1])))) turn();
    } else if (plain && ['+', '=', '-'].includes(event.key)) {
      event.preventDefault();
      setTexts();
      if (setScale(handed(_PageKeyZoom(event.key === '-' ? -1 : 1)))) turn();
    } else if (plain && event.key === 'Home') {
      event.preventDefault();
      home();
    } else if (event.key === 'Escape' && (drag || _PageTurning())) {
      event.preventDefault();
      drag = null;
      clearTimeout(burstTimer);
      // Whichever is going on goes back where it began.
      const turnedBack = setProjection(handed(_PageCancelTurn()));
      const movedBack = setScale(handed(_PageCancelView()));
      if (turnedBack || movedBack) turn();
    } else if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'c' || event.key === 'C')) {
      event.preventDefault();
      copyPicture();
    } else if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 's' || event.key === 'S')) {
      event.preventDefault();
      if (event.shiftKey) openTurnDialog();
      else savePicture();
    } else if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'f' || event.key === 'F')) {
      event.preventDefault();
      typeFormula();
    } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      const r = canvas.getBoundingClientRect();
      openMenu(r.left + r.width / 2, r.top + r.height / 2);
    }
  }
  // Function...: the formula's field, its text selected for typing over.
  function typeFormula() {
    formula.focus();
    formula.select();
  }
  function viewKeyUp(event) {
    if (['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', '+', '=', '-'].includes(event.key)) endTurn();
  }

  // What the first Start would otherwise do for the first time, done once the
  // page is ready, each step a task of its own so that a click between them
  // is not kept waiting: the canvas's pixels made and painted (the cleared
  // raster, on the hidden view), and a few drawings off screen, for the
  // browser to compile the drawing's code and then compile it again for speed
  // (it does that only to a function that has run a while).
  function prepare(steps, first = true) {
    if (steps <= 0) return;
    setTimeout(() => {
      // Painting the raster shows what the canvas shows already, or will show
      // when the view first appears; neither waits for a drawing in progress.
      if (!_PageRunning()) {
        if (first) _PagePaintAll();
        else _PageWarmUp(steps % 2);
      }
      prepare(steps - 1, false);
    }, 0);
  }
  // The fields' hints for the texts the page opens with, once the page is
  // laid out: asked before, each field's width would lay it out again.
  function showHints() {
    requestAnimationFrame(() => setTimeout(() => fields.forEach(showHint)));
  }

  function ready() {
    width = _PageWidth();
    height = _PageHeight();
    fields = [];
    for (let i = 0; i < _PageFieldCount(); i++) fields.push(document.getElementById(handed(_PageFieldName(i))));
    formula = document.getElementById('EditFormula');
    formula.value = handed(_PageDefaultFormula());
    document.getElementById('formula-names').textContent = handed(_PageFormulaNames());
    entries = [...fields, formula];
    document.getElementById('view-caption').textContent = handed(_PageViewCaption());
    canvas = document.getElementById('Image');
    context = canvas.getContext('2d');
    watchRatio();

    for (const field of fields) {
      field.addEventListener('input', () => showHint(field));
      field.addEventListener('paste', pasted);
      field.addEventListener('drop', dropped);
      // A field left shows the start of its text.
      field.addEventListener('blur', () => {
        field.scrollLeft = 0;
        field.setSelectionRange(0, 0);
      });
      field.addEventListener('keydown', startOnEnter);
    }
    showHints();
    formula.addEventListener('paste', pasted);
    formula.addEventListener('drop', dropped);
    formula.addEventListener('keydown', startOnEnter);
    document.getElementById('DrawFormula').addEventListener('click', start);
    document.getElementById('DefaultFormula').addEventListener('click', () => {
      formula.value = handed(_PageDefaultFormula());
      formula.focus();
    });
    document.getElementById('Start').addEventListener('click', start);
    document.getElementById('box').addEventListener('close', boxClosed);
    document.getElementById('turn-form').addEventListener('submit', saveTurn);
    document.getElementById('turn-cancel').addEventListener('click', () => turnDialog().close());
    turnDialog().addEventListener('close', turnDialogClosed);

    canvas.addEventListener('pointerdown', pointerDown);
    canvas.addEventListener('pointermove', pointerMove);
    canvas.addEventListener('pointerup', pointerUp);
    canvas.addEventListener('pointercancel', pointerCancel);
    canvas.addEventListener('pointerup', (event) => {
      if (event.button === 1) middleUpAt = performance.now();
    });
    canvas.addEventListener('wheel', wheel, { passive: false });
    canvas.addEventListener('dblclick', () => {
      // Two clicks, not a drag and a click: and not again after a double tap.
      if (stillClicks >= 2 && performance.now() - touchHomeAt > 500) home();
    });
    canvas.addEventListener('keydown', viewKey);
    canvas.addEventListener('keyup', viewKeyUp);
    // A key held while the focus goes elsewhere lets go there, if anywhere:
    // its turn ends here. A drag keeps the pointer and goes on.
    canvas.addEventListener('blur', () => {
      if (!drag) endTurn();
    });
    canvas.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      openMenu(event.clientX, event.clientY);
    });
    document.getElementById('CopyPicture').addEventListener('click', () => { closeMenu(); copyPicture(); });
    document.getElementById('SavePicture').addEventListener('click', () => { closeMenu(); savePicture(); });
    document.getElementById('SaveTurn').addEventListener('click', () => { closeMenu(); openTurnDialog(); });
    document.getElementById('CopyLink').addEventListener('click', () => { closeMenu(); copyLink(); });
    document.getElementById('PasteEntries').addEventListener('click', () => { closeMenu(); pasteEntries(); });
    document.getElementById('FunctionMenu').addEventListener('click', () => { menu().hidden = true; typeFormula(); });
    document.addEventListener('paste', pastedOnPage);
    document.addEventListener('dragover', (event) => {
      if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
    });
    document.addEventListener('drop', droppedOnPage);
    // Back and Forward through the views, and a fragment typed or pasted
    // into the address bar of the open page.
    window.addEventListener('popstate', addressChanged);
    window.addEventListener('hashchange', addressChanged);
    menu().addEventListener('keydown', (event) => {
      const items = [...menu().querySelectorAll('button')];
      const at = items.indexOf(document.activeElement);
      if (event.key === 'Escape') closeMenu();
      else if (event.key === 'ArrowDown') items[(at + 1) % items.length].focus();
      else if (event.key === 'ArrowUp') items[(at + items.length - 1) % items.length].focus();
      else return;
      event.preventDefault();
    });
    document.addEventListener('pointerdown', (event) => {
      if (!menu().contains(event.target)) closeMenu();
    });
    // As on the desktop, Start has the focus at first: Return draws.
    document.getElementById('Start').focus();
    document.body.dataset.state = 'idle';
    // The moment the page can Start, for the browser's performance tools.
    performance.mark('graph3d-ready');
    prepare(8);
    openLink(true);
  }

  Module.onRuntimeInitialized = ready;
})();
