// Runs EPUBCheck (Debian's epubcheck, through java: the installed link is a
// jar that cannot be executed directly) on an EPUB file and reads its report.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const EPUBCHECK_JAR = '/usr/share/java/epubcheck.jar';

// One short run per file: the quick compiler only and a small collector
// start it in about half the time.
const JVM_FLAGS = ['-XX:TieredStopAtLevel=1', '-XX:+UseSerialGC'];

/** The messages of EPUBCheck about bytes of an EPUB: [{severity, id, message, where}]. */
export async function epubcheck(bytes, name = 'book.epub') {
  const dir = await mkdtemp(join(tmpdir(), 'tessary-epubcheck-'));
  try {
    const file = join(dir, name);
    await writeFile(file, bytes);
    const json = join(dir, 'report.json');
    await new Promise((resolve) => {
      // It exits 1 when it finds errors; the report says which.
      execFile('java', [...JVM_FLAGS, '-jar', EPUBCHECK_JAR, file, '--json', json], { maxBuffer: 64 * 1024 * 1024 }, () => resolve());
    });
    const report = JSON.parse(await readFile(json, 'utf8'));
    return report.messages.map((m) => ({
      severity: m.severity,
      id: m.ID,
      message: m.message,
      where: (m.locations || []).map((l) => `${l.path}:${l.line}:${l.column}`).join(' '),
    }));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** The messages that are errors, fatal errors or warnings, one line each. */
export function problems(messages) {
  return messages
    .filter((m) => m.severity === 'ERROR' || m.severity === 'FATAL' || m.severity === 'WARNING')
    .map((m) => `${m.severity} ${m.id} ${m.where}: ${m.message}`);
}
