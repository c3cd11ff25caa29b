// Independent readers of a Word file: unzip's archive test, xmllint on
// every XML part, and LibreOffice opening it and printing it to PDF.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const TOOLS = { unzip: 'unzip', xmllint: 'libxml2-utils', soffice: 'libreoffice-writer-nogui', pdfinfo: 'poppler-utils' };

/** Fails, naming the Debian packages, when a reader is missing. */
export function needReaders() {
  const missing = Object.entries(TOOLS).filter(([tool]) => {
    try {
      execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'pipe' });
      return false;
    } catch {
      return true;
    }
  });
  if (missing.length) {
    throw new Error(`the Word file readers need ${missing.map(([t, p]) => `${t} (Debian ${p})`).join(', ')}; tools/setup.sh installs them`);
  }
}

const sh = (cmd, args, opts = {}) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20, ...opts });

/**
 * Runs the readers on the bytes of a Word file, in a folder of its own
 * (kept when `keep`): returns {dir, file, parts, pdf, pages}. Throws with
 * the reader's words when one refuses the file.
 */
export function readDocx(bytes, name = 'book.docx', { keep = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-docx-'));
  try {
    const file = join(dir, name);
    writeFileSync(file, bytes);
    const test = sh('unzip', ['-t', file]);
    if (!/No errors detected/.test(test)) throw new Error(`unzip -t: ${test}`);
    const parts = sh('unzip', ['-Z1', file]).split('\n').filter(Boolean);
    const out = join(dir, 'parts');
    sh('unzip', ['-q', '-o', file, '-d', out]);
    for (const part of parts.filter((p) => /\.(?:xml|rels)$/.test(p))) {
      try {
        sh('xmllint', ['--noout', join(out, part)]);
      } catch (err) {
        throw new Error(`xmllint ${part}: ${err.stderr || err.message}`);
      }
    }
    // A profile of its own: several runs at once must not share one.
    const profile = join(dir, 'lo-profile');
    sh('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--norestore', '--convert-to', 'pdf', '--outdir', dir, file],
      { env: { ...process.env, HOME: dir }, timeout: 180000 });
    const pdf = file.replace(/\.docx$/, '.pdf');
    if (!existsSync(pdf)) throw new Error(`LibreOffice made no PDF of ${name}: ${readdirSync(dir).join(', ')}`);
    const pages = Number(/Pages:\s+(\d+)/.exec(sh('pdfinfo', [pdf]))[1]);
    return { dir, file, parts, pdf, pages, text: () => sh('pdftotext', ['-layout', pdf, '-']) };
  } finally {
    if (!keep) rmSync(dir, { recursive: true, force: true });
  }
}
