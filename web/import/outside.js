// Small pieces shared by the converters of manuscripts other than Word
// files: escaping, the links a book may keep, and the note list form the
// splitter reads.

/** HTML escaping of text. */
export const escHTML = (s) => String(s ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/**
 * A link address a book may keep: web and mail addresses only. Anything
 * else (script, data, file, relative paths) gives '' and the link is
 * unwrapped. Control characters and spaces are taken out first, since a
 * browser ignores them when it reads the scheme.
 */
export function safeHref(href) {
  const value = String(href ?? '').replace(/[\u0000-\u0020\u007f-\u009f]/g, '');
  return /^(?:https?:\/\/|mailto:)/i.test(value) ? value : '';
}

/**
 * Notes collected by a converter, in order: a marker for the text and the
 * list written after it. Each note is `{ kind: 'footnote'|'endnote', html }`.
 */
export function noteBook() {
  const notes = [];
  return {
    notes,
    /** Adds a note and returns the reference markup for the text. */
    add(html, kind = 'footnote') {
      notes.push({ kind, html });
      const n = notes.length;
      return `<sup><a href="#${kind}-${n}">[${n}]</a></sup>`;
    },
    /** The ordered note list to put after the text, or ''. */
    list() {
      if (!notes.length) return '';
      return '<ol>' + notes.map((note, i) => `<li id="${note.kind}-${i + 1}">${note.html}</li>`).join('') + '</ol>';
    },
  };
}

/** Bytes as text: UTF-8 (a byte-order mark dropped), else Windows-1252. */
export function bytesToText(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(b).replace(/^\ufeff/, '');
  } catch {
    return new TextDecoder('windows-1252').decode(b);
  }
}

/** Bytes as a base64 data URL of the given type. */
export function dataURL(bytes, type) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

export const PICTURE_TYPES = Object.freeze({ png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', svg: 'image/svg+xml' });

/** The picture type of a file name, or ''. */
export const pictureType = (name) => PICTURE_TYPES[(/\.([a-z0-9]+)$/i.exec(name)?.[1] || '').toLowerCase()] || '';

/** Scene-break lines: three or more of - _ = * ~ # (spaces between), or the usual marks. */
export const BREAK_LINE = /^\s*(?:(?:[-_=*~#]\s*){3,}|[#*~§⁂❦❧✻✽]\s*|(?:[*·•]\s+){2}[*·•])\s*$/u;
