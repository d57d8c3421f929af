// SPDX-License-Identifier: MIT
// The catalog's panel on the page: one offer per model (its version, date and notes, and a Use
// button), and a live region that tells each outcome; every outcome is also kept as a line of
// the visit's log the page saves.
const $ = (id) => document.getElementById(id);

export class CatalogPanel {
  constructor(log) {
    this.log = log;
    this.entries = [];
    this.buttons = [];
    this.enabled = true;
  }

  // Kept for the support log only.
  note(text) {
    this.log(text);
  }

  // Told on the page, to screen readers as it changes, and kept for the support log.
  say(text) {
    $('catalog-said').textContent = text;
    this.note(text);
    this.draw();
  }

  // Shows `entries`, each with a Use button that calls `use(entry)`. The same offers again are
  // left as they are: a button redrawn would lose the focus, or a click on its way.
  offer(entries, use) {
    if (entries.length === this.entries.length && entries.every((e, at) => e === this.entries[at])) {
      return;
    }
    this.entries = entries;
    this.buttons = entries.map((entry, at) => {
      const item = document.createElement('div');
      item.className = 'catalog-offer';
      const title = document.createElement('p');
      title.id = `catalog-offer-${at}`;
      title.textContent = `${entry.model} ${entry.version}, released ${entry.released}`;
      const notes = document.createElement('p');
      notes.className = 'catalog-notes';
      notes.textContent = entry.notes;
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Use this firmware';
      button.setAttribute('aria-describedby', title.id);
      button.disabled = !this.enabled;
      button.addEventListener('click', () => use(entry));
      item.append(title, notes, button);
      return { item, button };
    });
    $('catalog-offers').replaceChildren(...this.buttons.map(({ item }) => item));
    this.draw();
  }

  // Use follows Browse: off while an update runs or an image is being fetched.
  enable(enabled) {
    this.enabled = enabled;
    for (const { button } of this.buttons) button.disabled = !enabled;
  }

  draw() {
    $('catalog').hidden = this.buttons.length === 0 && !$('catalog-said').textContent;
  }
}
