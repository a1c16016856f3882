// The page: the window's eight slots, its pack and unpack, and the view,
// on the core compiled to WebAssembly (web/bindings.cpp). The page reads
// and offers files and draws pictures; every format and pixel rule is the
// core's. A slot is what the window's is, a file (here: its name and bytes)
// or nothing, and ShowSlot is the window's: the label and the caption say
// what the slot holds once it is shown.
'use strict';

(async function bootpane() {
  const $ = (selector, root = document) => root.querySelector(selector);
  const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];

  const core = await createBootpaneCore();
  const page = new core.Page();
  const SLOTS = core.limits().slotCount;
  const SHOWN = 0, SIZED = 1, DEVICE = 2;  // the Page's pictures
  const THUMB_WIDTH = 160, THUMB_HEIGHT = 96;

  let language = (navigator.languages || [navigator.language]).some((l) => /^zh\b/i.test(l)) ? 'zh' : 'en';
  const t = () => TEXTS[language];

  // A failure already worded for the user.
  class PageError extends Error {}

  // ---- State ----

  // file: { name, bytes } or null. made: how the file was made from another
  // picture ({ source: File, options }), or null for a BMP that went in as
  // it is. picture: the size the slot last showed, or null.
  // kept: the last unpack ended before this slot, which is as it was.
  const slots = Array.from({ length: SLOTS }, (_, index) => ({
    index, file: null, made: null, picture: null, thumb: null, failed: false, kept: false,
  }));
  let shownSlot = -1;       // the slot in the view
  let madeAlive = -1;       // the slot whose sized picture the Page holds
  let containerSizes = [];  // the last container's entry sizes, per slot
  // The container last unpacked (its bytes) or packed (the Blob offered
  // for download), for its sheet.
  let lastContainer = null;
  // The convert settings to start with: bootpane-cli convert's defaults at
  // the device's usual size.
  const FIRST_OPTIONS = { from: 'typed', width: 800, height: 480, fit: 0, dither: 0, background: 0x000000 };
  let busy = 0;

  const cards = $$('.slot');
  for (const card of cards) card.append($('#slot-extra').content.cloneNode(true));
  const card = (i) => cards[i];
  const labelOf = (i) => $('[data-role="label"]', card(i));

  // ---- Texts ----

  function applyTexts() {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
    for (const element of $$('[data-text]')) {
      const text = t()[element.dataset.text];
      if (text === undefined) continue;
      element.textContent = typeof text === 'function' ? text(element.dataset.n) : text;
    }
    $('[data-role="language"]').textContent = t().language;
    for (const pick of $$('.pick')) pick.title = t().pickHelp;
    for (const label of $$('[data-role="label"]')) label.title = `${label.textContent}\n${t().labelHint}`;
    $('#pack').title = t().packHint;
    $('#unpack').title = t().unpackHint;
    $('[data-role="entry-size"]').textContent = entrySizeText();
    renderAll();
    renderViewTitle();
    renderPreviewFigures();
  }

  function setCaption(text) {
    $('[data-role="caption"]').textContent = text;
    document.title = text;
  }

  // "slot 3: bad.bmp: Bitmap image is not valid", as bootpane-cli words a
  // failure: the slot unless the text names it, the file unless the text
  // names it, then what befell it, in the page's language from the core's
  // data (web/bindings.cpp, Failure).
  function failureText(error, fileName) {
    const slot = error.slot >= 0 && !error.textNamesSlot ? error.slot + 1 : null;
    return t().about(slot, error.namesFile ? null : fileName) + causeText(error);
  }

  // One of the core's fixed texts in the page's language; a code of the
  // file layer without a text of its own is told by its number.
  function coreWords(text, ioCode = 0) {
    const table = t().coreTexts;
    if (!table) return text;
    if (Object.hasOwn(table, text)) return table[text];
    return ioCode ? t().ioError(ioCode) : text;
  }

  const kindWords = (kind) => (t().kinds && Object.hasOwn(t().kinds, kind) ? t().kinds[kind] : kind);

  function causeText(error) {
    if (error.named) {
      const { failure, file, detail } = error.named;
      if (failure === 'notAContainer') return t().namedFile.notAContainer(file, kindWords(detail));
      return t().namedFile[failure](file, coreWords(detail, error.ioCode));
    }
    if (error.kind) return t().foreignFile(kindWords(error.kind));
    if (error.size) return t().sizeRefusal(error.size, error.textNamesSlot ? error.slot + 1 : null);
    return coreWords(error.text, error.ioCode);
  }

  // The page's own refusal of a picture of that size, before the core is
  // asked: "slot 2: x.png: An image of …", or null where it may be held.
  function sizeRefusalText(width, height, slot, fileName) {
    const refusal = core.imageSizeRefusal(width, height);
    return refusal === null ? null : t().about(slot, fileName) + t().sizeRefusal(refusal, null);
  }

  // ---- Busy: one thing at a time, as the window's commands ----

  async function run(action) {
    if (busy > 0) return;
    busy++;
    document.body.setAttribute('data-busy', '');
    $('[data-role="error"]').hidden = true;
    $('[data-role="message"]').textContent = '';
    // Let the page paint its busy state before the work starts.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    try {
      await action();
    } catch (e) {
      showError(e instanceof PageError ? e.message : String(e && e.message ? e.message : e));
    } finally {
      busy--;
      if (busy === 0) document.body.removeAttribute('data-busy');
      if (busy === 0 && remakeWanted) remake();
    }
  }

  function showError(text) {
    const box = $('[data-role="error"]');
    box.textContent = text;
    box.hidden = false;
  }

  // Chunks the core writes, copied out of its memory as they come.
  function collector() {
    const chunks = [];
    let size = 0;
    return {
      chunks,
      write: (view) => { chunks.push(view.slice()); size += view.length; },
      bytes() {
        if (chunks.length === 1) return chunks[0];
        const out = new Uint8Array(size);
        let offset = 0;
        for (const chunk of chunks) { out.set(chunk, offset); offset += chunk.length; }
        return out;
      },
    };
  }

  // ---- Slots: labels, thumbnails, sizes, downloads ----

  // The label's text is the window's; its tooltip holds all of it and the
  // window's hint. A label too long for its column keeps its size part
  // (" -> W:800 x H:480") whole and shortens the file name: two spans, the
  // name's the one that gives way (style.css), cut in its middle as the
  // window cuts it (see elideName).
  function setLabel(i, text) {
    const label = labelOf(i);
    const split = text.lastIndexOf(' -> ');
    if (split > 0) {
      const name = document.createElement('span');
      name.className = 'label-name';
      name.textContent = text.slice(0, split);
      const size = document.createElement('span');
      size.className = 'label-size';
      size.textContent = text.slice(split);
      label.replaceChildren(name, size);
      elideName(name);
    } else {
      label.textContent = text;
    }
    label.title = `${text}\n${t().labelHint}`;
    label.setAttribute('aria-label', text);
  }

  // A name wider than its span is shown cut in the middle, as the window's
  // labels are (Qt's ElideMiddle), keeping its start and its end with the
  // extension: "cof…e.bmp". The span keeps the whole name as its text; the
  // shortened one is drawn over it (data-elided, style.css). Only where the
  // label is one line (the window's layout); on a phone the name wraps.
  const measuring = document.createElement('canvas').getContext('2d');

  function elideName(span) {
    delete span.dataset.elided;
    const style = getComputedStyle(span.parentElement);
    if (style.display !== 'flex' || span.scrollWidth <= span.clientWidth) return;
    measuring.font = getComputedStyle(span).font;
    const room = span.clientWidth;
    const characters = Array.from(span.textContent);  // whole code points
    const extension = /\.[^.]{1,8}$/.exec(span.textContent);
    const least = extension ? Array.from(extension[0]).length : 0;
    const cut = (kept) => {
      const tail = Math.min(kept, Math.max(least, Math.floor(kept / 2)));
      return characters.slice(0, kept - tail).join('') + '…' + characters.slice(characters.length - tail).join('');
    };
    // The most characters kept whose shortened name fits.
    let low = 0, high = characters.length - 1;
    while (low < high) {
      const middle = Math.ceil((low + high) / 2);
      if (measuring.measureText(cut(middle)).width <= room) low = middle;
      else high = middle - 1;
    }
    span.dataset.elided = cut(low);
  }

  window.addEventListener('resize', () => { for (const span of $$('.label-name')) elideName(span); });

  const sizeText = (picture) => `${picture.width} x ${picture.height}`;

  // The size most slots have; a slot of another size gets a mark.
  function usualSize() {
    const counts = new Map();
    for (const slot of slots) {
      if (!slot.file || !slot.picture || slot.failed) continue;
      const key = sizeText(slot.picture);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    let usual = null, most = 0;
    for (const [key, count] of counts) if (count > most) { usual = key; most = count; }
    return { usual, kinds: counts.size };
  }

  function renderAll() {
    const { usual, kinds } = usualSize();
    for (const slot of slots) {
      const element = card(slot.index);
      element.classList.toggle('failed', slot.failed);
      element.classList.toggle('shown', slot.index === shownSlot);
      const canvas = $('[data-role="thumb"] canvas', element);
      const thumb = $('[data-role="thumb"]', element);
      if (slot.file) thumb.setAttribute('aria-label', t().thumbName(slot.index + 1, slot.file.name));
      else thumb.removeAttribute('aria-label');
      if (slot.file && slot.thumb && !slot.failed) {
        canvas.width = slot.thumb.width;
        canvas.height = slot.thumb.height;
        canvas.getContext('2d').putImageData(slot.thumb, 0, 0);
      } else {
        canvas.width = 0;
        canvas.height = 0;
      }
      const size = slot.file && slot.picture && !slot.failed ? sizeText(slot.picture) : '';
      $('[data-role="size"]', element).textContent = size;
      const kept = $('[data-role="kept"]', element);
      kept.hidden = !slot.kept;
      kept.textContent = t().leftAsItWas;
      const mark = $('[data-role="mark"]', element);
      mark.hidden = !size || kinds < 2 || size === usual;
      mark.title = mark.hidden ? '' : t().sizeDiffers(size, usual);
      const download = $('[data-role="slot-download"]', element);
      download.dataset.slot = String(slot.index + 1);
      download.hidden = !slot.file;
      if (slot.file) {
        download.download = slot.file.name;
        download.textContent = t().download(slot.file.name);
        if (!download.getAttribute('href')) download.href = '#';
      }
    }
    const anyFile = slots.some((slot) => slot.file);
    const zip = $('[data-role="zip"]');
    zip.hidden = !anyFile;
    zip.download = 'StartUpRes.zip';
    zip.textContent = t().zip(zip.download);
    if (anyFile && !zip.getAttribute('href')) zip.href = '#';
    $('[data-role="folder"]').hidden = !anyFile || typeof window.showDirectoryPicker !== 'function';
    $('[data-role="sheet-show"]').hidden = !lastContainer;
    renderShare();
    const sheetLink = $('[data-role="sheet-download"]');
    sheetLink.textContent = t().sheetDownload(sheetLink.download);
  }

  // A thumbnail the core made ({ width, height, rgba }) as ImageData.
  function imageOf(thumbnail) {
    return thumbnail ? new ImageData(new Uint8ClampedArray(thumbnail.rgba.buffer), thumbnail.width, thumbnail.height) : null;
  }

  const thumbnailOf = (which) => imageOf(page.thumbnail(which, THUMB_WIDTH, THUMB_HEIGHT).thumbnail);

  // The window's ShowSlot: a slot without a file is marked missing; a file
  // is read, and the label, the caption and the view show it. A file that
  // cannot be read leaves label and caption as they were, and says why.
  async function showSlot(i) {
    const slot = slots[i];
    if (!slot.file) {
      setLabel(i, WINDOW_TEXTS.missingLabel(i + 1));
      return false;
    }
    if (slot.made) {
      // Made from a picture: made again, unless the page still holds it.
      if (madeAlive === i) {
        setCaption(WINDOW_TEXTS.loadedCaption(slot.file.name));
        setLabel(i, WINDOW_TEXTS.loadedLabel(slot.file.name, slot.picture.width, slot.picture.height));
        showInView(i, [SIZED, false], [DEVICE, false]);
        renderAll();
      } else {
        await makePicture(i);
      }
      return true;
    }
    madeAlive = -1;
    const read = page.show(slot.file.bytes, i);
    if (!read.ok) {
      slot.failed = true;
      renderAll();
      throw new PageError(failureText(read.error, slot.file.name));
    }
    slot.failed = false;
    slot.picture = { width: read.width, height: read.height };
    slot.thumb = thumbnailOf(SHOWN);
    setCaption(WINDOW_TEXTS.loadedCaption(slot.file.name));
    setLabel(i, WINDOW_TEXTS.loadedLabel(slot.file.name, read.width, read.height));
    showInView(i, [SHOWN, false], [SHOWN, true]);
    renderAll();
    return true;
  }

  // A file for slot i: a BMP goes in as it is (a 0-byte file too, as the
  // window takes it); any other picture is made into one.
  async function putFile(i, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const isBmp = bytes.length === 0 || /\.bmp$/i.test(file.name) || (bytes[0] === 0x42 && bytes[1] === 0x4d);
    const slot = slots[i];
    if (isBmp) {
      slot.file = { name: file.name, bytes };
      slot.kept = false;  // the slot holds the file picked now
      slot.made = null;
      slot.thumb = null;
      await showSlot(i);
      return;
    }
    const options = readOptions();  // the settings as the form shows them
    const before = { file: slot.file, made: slot.made };
    slot.made = { source: file, options };
    try {
      await makePicture(i);
    } catch (e) {
      Object.assign(slot, before);
      throw e;
    }
    slot.kept = false;
    renderAll();
  }

  async function putFiles(first, files) {
    const list = [...files];
    const dll = list.find((file) => /\.dll$/i.test(file.name));
    if (dll) return timed('unpack', () => unpack(dll));
    for (let k = 0; k < list.length && first + k < SLOTS; k++) await putFile(first + k, list[k]);
  }

  // ---- Pictures made into slot files, as bootpane-cli convert makes them ----

  function targetSize(i, options) {
    const entry = containerSizes[i];
    if (options.from === 'entry' && entry) return entry;
    return { width: options.width, height: options.height };
  }

  // The browser decodes (PNG, JPEG, WebP, GIF, AVIF where it can), upright
  // by the file's orientation and in sRGB, alpha straight: a transparent
  // pixel keeps its colour until the core puts it on the background.
  async function decode(file, i) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, {
        premultiplyAlpha: 'none', colorSpaceConversion: 'default', imageOrientation: 'from-image',
      });
    } catch (e) {
      throw new PageError(t().about(i + 1, file.name) + t().unreadable);
    }
    const refusal = sizeRefusalText(bitmap.width, bitmap.height, i + 1, file.name);
    if (refusal !== null) {
      bitmap.close();
      throw new PageError(refusal);
    }
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', { colorSpace: 'srgb', willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height, { colorSpace: 'srgb' });
    canvas.width = canvas.height = 0;
    return pixels;
  }

  function baseName(name) { return name.replace(/\.[^./\\]*$/, '') || name; }

  async function makePicture(i) {
    const slot = slots[i];
    const { source, options } = slot.made;
    const size = targetSize(i, options);
    if (!(size.width >= 1 && size.height >= 1)) throw new PageError(t().about(i + 1, source.name) + t().badSize);
    const refusal = sizeRefusalText(size.width, size.height, i + 1, source.name);
    if (refusal !== null) throw new PageError(refusal);
    const pixels = await decode(source, i);
    madeAlive = -1;
    const begun = page.beginPicture(pixels.width, pixels.height, i);
    if (!begun.ok) throw new PageError(failureText(begun.error, source.name));
    begun.pixels.set(pixels.data);
    const sized = page.sizePicture(size.width, size.height, options.fit, options.background, i);
    if (!sized.ok) throw new PageError(failureText(sized.error, source.name));
    madeAlive = i;
    makeDeviceFile(i);
  }

  // The sized picture in device colours, as the slot's file.
  function makeDeviceFile(i) {
    const slot = slots[i];
    const { source, options } = slot.made;
    const out = collector();
    const made = page.makeDeviceFile(options.dither, out.write, i);
    if (!made.ok) throw new PageError(failureText(made.error, source.name));
    slot.file = { name: `${baseName(source.name)}.bmp`, bytes: out.bytes() };
    slot.failed = false;
    slot.picture = { width: made.width, height: made.height };
    slot.thumb = thumbnailOf(DEVICE);
    setCaption(WINDOW_TEXTS.loadedCaption(slot.file.name));
    setLabel(i, WINDOW_TEXTS.loadedLabel(slot.file.name, made.width, made.height));
    showInView(i, [SIZED, false], [DEVICE, false]);
    renderAll();
  }

  // ---- The convert settings ----

  function readOptions() {
    return {
      from: $('[data-role="size-entry"]').checked ? 'entry' : 'typed',
      width: Math.floor(Number($('[data-role="width"]').value)),
      height: Math.floor(Number($('[data-role="height"]').value)),
      fit: Number($('[data-role="fit"]').value),
      dither: Number($('[data-role="dither"]').value),
      background: parseInt($('[data-role="background"]').value.slice(1), 16),
    };
  }

  function writeOptions(options) {
    $('[data-role="size-entry"]').checked = options.from === 'entry';
    $('[data-role="size-typed"]').checked = options.from !== 'entry';
    $('[data-role="width"]').value = options.width;
    $('[data-role="height"]').value = options.height;
    $('[data-role="fit"]').value = options.fit;
    $('[data-role="dither"]').value = options.dither;
    $('[data-role="background"]').value = `#${options.background.toString(16).padStart(6, '0')}`;
    $('[data-role="entry-size"]').textContent = entrySizeText();
  }

  function entrySizeText() {
    const entry = shownSlot >= 0 ? containerSizes[shownSlot] : null;
    return entry ? `(${sizeText(entry)})` : t().noEntry;
  }

  // A change of settings remakes the made slot in the view at once, so the
  // view shows the choice before anything is packed; changes that come while
  // the page is busy are taken together once it is done.
  let remakeWanted = false;

  function optionsChanged() {
    const slot = shownSlot >= 0 ? slots[shownSlot] : null;
    if (!slot || !slot.made) return;
    remakeWanted = true;
    if (busy === 0) remake();
  }

  function remake() {
    remakeWanted = false;
    const slot = shownSlot >= 0 ? slots[shownSlot] : null;
    if (!slot || !slot.made) return;
    const options = readOptions();
    const before = slot.made.options;
    slot.made.options = options;
    const onlyDither = ['from', 'width', 'height', 'fit', 'background'].every((key) => before[key] === options[key]);
    run(async () => {
      if (onlyDither && madeAlive === slot.index) makeDeviceFile(slot.index);
      else await makePicture(slot.index);
    });
  }

  // ---- The view: 1:1 and through a loupe, the file and the device ----

  const views = {
    file: { full: $('[data-role="file-view"]'), loupe: $('[data-role="file-loupe"]') },
    device: { full: $('[data-role="device-view"]'), loupe: $('[data-role="device-loupe"]') },
  };
  let loupeAt = { x: 0, y: 0 };

  function drawPicture(canvas, which, device, width, height) {
    canvas.width = width;
    canvas.height = height;
    if (width === 0 || height === 0) return;
    const image = new ImageData(width, height);
    page.copyRgba(which, device, image.data);
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  function showInView(i, fileSide, deviceSide) {
    const { width, height } = slots[i].picture;
    drawPicture(views.file.full, fileSide[0], fileSide[1], width, height);
    drawPicture(views.device.full, deviceSide[0], deviceSide[1], width, height);
    $('[data-role="file-caption"]').dataset.text = slots[i].made ? 'beforeDevice' : 'inFile';
    $('[data-role="file-caption"]').textContent = t()[$('[data-role="file-caption"]').dataset.text];
    // The settings show the slot's own when the view turns to another made
    // slot; for the same slot the form is already what the user chose, and
    // may be a change newer than this picture.
    if (slots[i].made && i !== shownSlot) writeOptions(slots[i].made.options);
    shownSlot = i;
    $('[data-role="testcard-slot"]').value = String(i + 1);
    // A preview is of one picture at its settings: another one puts it away.
    $('[data-role="preview"]').hidden = true;
    $('[data-role="preview-show"]').disabled = !slots[i].made;
    $('[data-role="view"]').classList.add('showing');
    loupeAt = { x: Math.floor(width / 2), y: Math.floor(height / 2) };
    for (const box of scrolls) {
      box.scrollLeft = (box.scrollWidth - box.clientWidth) / 2;
      box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
    }
    drawLoupes();
    renderViewTitle();
    $('[data-role="entry-size"]').textContent = entrySizeText();
  }

  // On a phone the view is below the cards: a slot tapped there is brought
  // into sight.
  function revealView() {
    const view = $('[data-role="view"]');
    if (view.getBoundingClientRect().top >= window.innerHeight) view.scrollIntoView({ block: 'start' });
  }

  function renderViewTitle() {
    const slot = shownSlot >= 0 ? slots[shownSlot] : null;
    $('[data-role="view-title"]').textContent =
      slot && slot.file ? t().viewTitle(slot.index + 1, slot.file.name) : t().noView;
  }

  function drawLoupes() {
    const zoom = Number($('[data-role="zoom"]').value);
    for (const side of Object.values(views)) {
      const context = side.loupe.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.fillStyle = '#808080';
      context.fillRect(0, 0, side.loupe.width, side.loupe.height);
      if (side.full.width === 0) continue;
      const w = side.loupe.width / zoom, h = side.loupe.height / zoom;
      const x = Math.round(loupeAt.x - w / 2), y = Math.round(loupeAt.y - h / 2);
      context.drawImage(side.full, x, y, w, h, 0, 0, side.loupe.width, side.loupe.height);
    }
  }

  for (const side of Object.values(views)) {
    const point = (event) => {
      const box = side.full.getBoundingClientRect();
      if (box.width === 0) return;
      loupeAt = {
        x: Math.floor(((event.clientX - box.left) * side.full.width) / box.width),
        y: Math.floor(((event.clientY - box.top) * side.full.height) / box.height),
      };
      drawLoupes();
    };
    side.full.addEventListener('pointerdown', point);
    side.full.addEventListener('pointermove', (event) => {
      if (event.pointerType === 'mouse' || event.buttons) point(event);
    });
  }
  // The two 1:1 views scroll together.
  const scrolls = $$('.scroll');
  for (const box of scrolls) {
    box.addEventListener('scroll', () => {
      for (const other of scrolls) {
        if (other === box) continue;
        if (other.scrollLeft !== box.scrollLeft) other.scrollLeft = box.scrollLeft;
        if (other.scrollTop !== box.scrollTop) other.scrollTop = box.scrollTop;
      }
    });
  }
  $('[data-role="zoom"]').addEventListener('change', drawLoupes);

  // ---- Pack ----

  // Each command's time is in the page's user timing ("bootpane pack",
  // "bootpane unpack"), for the browser's tools and the benchmark.
  async function timed(name, command) {
    const start = performance.now();
    try {
      return await command();
    } finally {
      performance.measure(`bootpane ${name}`, { start, end: performance.now() });
    }
  }

  // The answer to a question of the page's (a <dialog> of two buttons, the
  // first focused): the value of the button taken, '' for Escape.
  function ask(role) {
    const dialog = $(`[data-role="${role}"]`);
    return new Promise((resolve) => {
      dialog.addEventListener('close', () => resolve(dialog.returnValue), { once: true });
      dialog.returnValue = '';
      dialog.showModal();
    });
  }

  async function pack() {
    // A container of eight empty entries blanks the device's start. The
    // window writes it as asked; bootpane-cli refuses a folder without slot
    // files, as a mistyped name would blank the device. Here the likely slip
    // is a tap on 合成 before any picture went in, so the page asks, and
    // "do not pack" is the answer Enter gives.
    if (!slots.some((slot) => slot.file) && (await ask('empty-pack')) !== 'yes') {
      $('[data-role="message"]').textContent = t().emptyPackDeclined;
      return;
    }
    // The container goes straight into Blobs, chunk by chunk, never into
    // one array of the page's own.
    const chunks = [];
    const packed = page.pack(slots.map((slot) => (slot.file ? slot.file.bytes : null)), (view) => chunks.push(new Blob([view])));
    madeAlive = -1;
    if (!packed.ok) {
      const slot = packed.error.slot >= 0 ? slots[packed.error.slot] : null;
      const name = packed.error.about === 'slot' && slot && slot.file ? slot.file.name : WINDOW_TEXTS.containerName;
      throw new PageError(failureText(packed.error, name));
    }
    // Each label as ShowSlot leaves it when the pack passes the slot.
    for (let i = 0; i < SLOTS; i++) {
      slots[i].kept = false;
      const entry = packed.entries[i];
      if (!entry.present) {
        setLabel(i, WINDOW_TEXTS.missingLabel(i + 1));
        continue;
      }
      slots[i].picture = { width: entry.width, height: entry.height };
      slots[i].failed = false;
      setLabel(i, WINDOW_TEXTS.loadedLabel(slots[i].file.name, entry.width, entry.height));
    }
    const blob = new Blob(chunks, { type: 'application/octet-stream' });
    lastContainer = blob;
    $('[data-role="sheet"]').hidden = true;
    const link = $('[data-role="pack-download"]');
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = WINDOW_TEXTS.containerName;
    link.textContent = t().packDownload(link.download, blob.size);
    link.hidden = false;
    link.click();
    offerShare([{ name: link.download, type: 'application/octet-stream' }], () => [new File([blob], link.download, { type: 'application/octet-stream' })]);
    $('[data-role="message"]').textContent = t().packDone;
    // The view ends on the last slot packed, which the core holds now.
    if (packed.shown >= 0) {
      setCaption(WINDOW_TEXTS.loadedCaption(slots[packed.shown].file.name));
      showInView(packed.shown, [SHOWN, false], [SHOWN, true]);
    }
    renderAll();
  }

  // ---- Unpack ----

  async function unpack(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Each slot file's chunks as they come (a chunk is a view of the
    // module's memory, copied at once), made one array when the core reads
    // the file back.
    const written = new Map();
    const files = {
      write: (i, chunk) => {
        if (!written.has(i)) written.set(i, []);
        written.get(i).push(chunk.slice());
      },
      bytes: (i) => {
        const chunks = written.get(i) || [];
        if (chunks.length === 1) return chunks[0];
        const whole = new Uint8Array(chunks.reduce((sum, c) => sum + c.length, 0));
        let offset = 0;
        for (const c of chunks) {
          whole.set(c, offset);
          offset += c.length;
        }
        written.set(i, [whole]);
        return whole;
      },
    };
    // Its sheet is offered even when the unpack fails: it shows where a
    // damaged file goes wrong.
    lastContainer = bytes;
    $('[data-role="sheet"]').hidden = true;
    const unpacked = page.unpack(bytes, files, THUMB_WIDTH, THUMB_HEIGHT, file.name);
    madeAlive = -1;
    if (!unpacked.ok) {
      renderAll();
      throw new PageError(failureText(unpacked.error, file.name));
    }
    // Only now, with every entry read, do the slots change; each is shown
    // as ShowSlot shows the file it was given.
    containerSizes = [];
    let last = -1;
    const left = [];  // the slots the file ended before, left as they were
    for (let i = 0; i < SLOTS; i++) {
      const result = unpacked.slots[i];
      const slot = slots[i];
      slot.kept = result.state === 'untouched';
      if (slot.kept) {
        left.push(i + 1);
        continue;
      }
      slot.made = null;
      slot.failed = false;
      if (result.state === 'removed') {
        Object.assign(slot, { file: null, picture: null, thumb: null });
        setLabel(i, WINDOW_TEXTS.missingLabel(i + 1));
        continue;
      }
      const name = WINDOW_TEXTS.slotFileName(i + 1);
      slot.file = { name, bytes: files.bytes(i) };
      slot.picture = { width: result.width, height: result.height };
      slot.thumb = imageOf(result.thumbnail);
      setLabel(i, WINDOW_TEXTS.loadedLabel(name, result.width, result.height));
      if (result.width >= 1 && result.height >= 1) containerSizes[i] = { width: result.width, height: result.height };
      last = i;
    }
    if (last >= 0) {
      setCaption(WINDOW_TEXTS.loadedCaption(slots[last].file.name));
      showInView(last, [SHOWN, false], [SHOWN, true]);
    }
    if (containerSizes.some(Boolean)) {
      writeOptions({ ...readOptions(), from: 'entry' });
    }
    offerShare(slotFolder().map((file) => ({ name: file.name, type: 'image/bmp' })),
      () => slotFolder().map((file) => new File([file.bytes], file.name, { type: 'image/bmp' })));
    $('[data-role="message"]').textContent = left.length > 0 ? t().unpackLeft(left[0], left[left.length - 1]) : t().unpackDone;
    renderAll();
  }

  // ---- The test card, as bootpane-cli testcard draws it ----

  // Into the slot chosen, at the size the convert settings give that slot;
  // it is a slot file like any BMP put in.
  async function putTestCard() {
    const i = Number($('[data-role="testcard-slot"]').value) - 1;
    const name = t().testCardName(i + 1);
    const size = targetSize(i, readOptions());
    if (!(size.width >= 1 && size.height >= 1)) throw new PageError(t().about(i + 1, name) + t().badSize);
    const refusal = sizeRefusalText(size.width, size.height, i + 1, name);
    if (refusal !== null) throw new PageError(refusal);
    const out = collector();
    madeAlive = -1;
    const made = page.testCard(size.width, size.height, i + 1, out.write);
    if (!made.ok) throw new PageError(failureText(made.error, name));
    Object.assign(slots[i], { file: { name, bytes: out.bytes() }, made: null, thumb: null, kept: false });
    await showSlot(i);
    revealView();
  }

  // ---- The sheet of the container last unpacked ----

  // A picture the core drew ({ width, height, rgba }) into the section
  // `role`'s canvas, offered as a PNG and brought into sight.
  async function showDrawing(role, drawn) {
    const canvas = $(`[data-role="${role}-view"]`);
    canvas.width = drawn.width;
    canvas.height = drawn.height;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(drawn.rgba.buffer), drawn.width, drawn.height), 0, 0);
    const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const link = $(`[data-role="${role}-download"]`);
    offer(link, png);
    link.textContent = t().sheetDownload(link.download);
    const section = $(`[data-role="${role}"]`);
    section.hidden = false;
    if (section.getBoundingClientRect().top >= window.innerHeight) section.scrollIntoView({ block: 'start' });
  }

  async function showSheet() {
    // A packed container is read out of its Blob only for the sheet.
    const bytes = lastContainer instanceof Blob ? new Uint8Array(await lastContainer.arrayBuffer()) : lastContainer;
    const drawn = page.sheet(bytes);
    if (!drawn.ok) throw new PageError(failureText(drawn.error, WINDOW_TEXTS.containerName));
    await showDrawing('sheet', drawn);
  }

  // ---- The dither preview of the made slot shown, as convert --preview ----

  let previewFigures = null;  // what the preview last said, for the texts

  async function showPreview() {
    const slot = shownSlot >= 0 ? slots[shownSlot] : null;
    if (!slot || !slot.made) return;
    if (madeAlive !== slot.index) await makePicture(slot.index);
    const drawn = page.ditherPreview(slot.index);
    if (!drawn.ok) throw new PageError(failureText(drawn.error, slot.made.source.name));
    previewFigures = { errors: drawn.errors.map((e) => e ?? '-'), crop: drawn.crop };
    renderPreviewFigures();
    await showDrawing('preview', drawn);
  }

  function renderPreviewFigures() {
    $('[data-role="preview-figures"]').textContent = previewFigures ? t().previewFigures(previewFigures.errors, previewFigures.crop) : '';
    const link = $('[data-role="preview-download"]');
    link.textContent = t().sheetDownload(link.download);
  }

  $('[data-role="preview-show"]').addEventListener('click', () => run(showPreview));

  $('[data-role="testcard"]').addEventListener('click', () => run(putTestCard));
  $('[data-role="sheet-show"]').addEventListener('click', () => run(showSheet));

  // ---- Downloads, the zip, the folder and the share sheet ----

  // What the last pack or unpack made, for a phone's share sheet (Web
  // Share with files), where the browser can hand those files on; the
  // button stays hidden elsewhere. The browser is asked with empty files of
  // the same names and types, so that no copy of a slot file is made
  // before the user shares (files: { name, type }; make gives the Files).
  let shareable = null;

  function offerShare(files, make) {
    const probe = files.map((file) => new File([], file.name, { type: file.type }));
    const can = probe.length > 0 && typeof navigator.canShare === 'function' && navigator.canShare({ files: probe });
    shareable = can ? { names: files.map((file) => file.name), make } : null;
    renderShare();
  }

  function renderShare() {
    const button = $('[data-role="share"]');
    button.hidden = !shareable;
    button.textContent = shareable ? t().share(shareable.names.length === 1 ? shareable.names[0] : 'StartUpRes') : '';
  }

  $('[data-role="share"]').addEventListener('click', async () => {
    if (!shareable) return;
    try {
      await navigator.share({ files: shareable.make() });
    } catch (e) {
      // Closing the sheet is no failure.
      if (e.name !== 'AbortError') showError(String(e.message || e));
    }
  });

  function offer(link, blob) {
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
  }

  for (const element of cards) {
    const download = $('[data-role="slot-download"]', element);
    download.addEventListener('click', () => {
      const slot = slots[Number(download.dataset.slot) - 1];
      if (slot.file) offer(download, new Blob([slot.file.bytes], { type: 'image/bmp' }));
    });
  }

  // The slot folder in one file: N.bmp for each slot that has a file.
  const slotFolder = () =>
    slots.filter((slot) => slot.file).map((slot) => ({ name: WINDOW_TEXTS.slotFileName(slot.index + 1), bytes: slot.file.bytes }));

  // Deflating takes a moment, so the user's click only starts it; once the
  // zip is made the link is clicked again, and that click downloads it.
  $('[data-role="zip"]').addEventListener('click', (event) => {
    const link = event.currentTarget;
    if (link.dataset.zipReady) {
      delete link.dataset.zipReady;
      return;
    }
    event.preventDefault();
    run(async () => {
      offer(link, await makeZip(slotFolder()));
      link.dataset.zipReady = 'yes';
      link.click();
    });
  });

  // Into a folder the user chose, by the unpack's rules: N.bmp written for
  // each slot with a file, removed for each slot without one.
  $('[data-role="folder"]').addEventListener('click', () => run(async () => {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: 'bootpane-slots', mode: 'readwrite' });
    } catch (e) {
      if (e.name === 'AbortError') return;
      throw e;
    }
    for (const slot of slots) {
      const name = WINDOW_TEXTS.slotFileName(slot.index + 1);
      if (slot.file) {
        const handle = await folder.getFileHandle(name, { create: true });
        const writable = await handle.createWritable();
        await writable.write(slot.file.bytes);
        await writable.close();
      } else {
        try {
          await folder.removeEntry(name);
        } catch (e) {
          if (e.name !== 'NotFoundError') throw e;
        }
      }
    }
    $('[data-role="message"]').textContent = t().folderDone(folder.name);
  }));

  // ---- Wiring ----

  for (const element of cards) {
    const i = Number(element.dataset.card) - 1;
    const input = $('input[type="file"]', element);
    input.addEventListener('change', () => {
      const files = [...input.files];
      input.value = '';
      if (files.length > 0) run(() => putFiles(i, files));
      else run(() => showSlot(i));  // a cancelled dialog shows the slot again, as the window does
    });
    input.addEventListener('cancel', () => run(() => showSlot(i)));
    labelOf(i).addEventListener('click', () => run(async () => { if (await showSlot(i)) revealView(); }));
    $('[data-role="thumb"]', element).addEventListener('click', () => {
      if (slots[i].file) run(async () => { if (await showSlot(i)) revealView(); });
      else input.click();
    });
    element.addEventListener('dragenter', (event) => { event.preventDefault(); element.classList.add('dragging'); });
    element.addEventListener('dragover', (event) => { event.preventDefault(); element.classList.add('dragging'); });
    element.addEventListener('dragleave', () => element.classList.remove('dragging'));
    element.addEventListener('drop', (event) => {
      event.preventDefault();
      event.stopPropagation();
      element.classList.remove('dragging');
      const files = event.dataTransfer ? [...event.dataTransfer.files] : [];
      if (files.length > 0) run(() => putFiles(i, files));
    });
  }

  const containerInput = $('[data-role="container"]');
  containerInput.addEventListener('change', () => {
    const file = containerInput.files[0];
    containerInput.value = '';
    if (file) run(() => timed('unpack', () => unpack(file)));
  });
  $('#pack').addEventListener('click', () => run(() => timed('pack', pack)));

  // A file dropped on 分解 is unpacked whatever its name (a download may
  // have renamed it); the core says what it is when it is no container.
  const unpackButton = $('#unpack');
  unpackButton.addEventListener('dragover', (event) => event.preventDefault());
  unpackButton.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) run(() => timed('unpack', () => unpack(file)));
  });

  // A StartUpRes.dll dropped anywhere else is unpacked.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const files = event.dataTransfer ? [...event.dataTransfer.files] : [];
    const dll = files.find((file) => /\.dll$/i.test(file.name));
    if (dll) run(() => timed('unpack', () => unpack(dll)));
    else if (files.length > 0) showError(t().notAContainer);
  });

  for (const role of ['size-entry', 'size-typed', 'width', 'height', 'fit', 'dither', 'background']) {
    $(`[data-role="${role}"]`).addEventListener('change', optionsChanged);
  }

  $('[data-role="language"]').addEventListener('click', () => {
    language = language === 'zh' ? 'en' : 'zh';
    applyTexts();
  });

  // A tap on what a command said puts it away.
  $('[data-role="notices"]').addEventListener('click', () => {
    $('[data-role="error"]').hidden = true;
    $('[data-role="message"]').textContent = '';
  });
  // On a phone the settings start folded, below the cards.
  if (window.matchMedia('(max-width: 820px)').matches) $('[data-role="convert"]').open = false;

  setCaption(WINDOW_TEXTS.title);
  writeOptions(FIRST_OPTIONS);
  applyTexts();
  document.body.removeAttribute('data-busy');
  document.body.setAttribute('data-ready', '');
})();
