import assert from 'node:assert/strict';

// The same bytes, or where they first part: a whole buffer in a diff helps
// nobody.
export function assertSameBytes(actual, expected, what) {
  const a = Buffer.from(actual), b = Buffer.from(expected);
  if (a.equals(b)) return;
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) at++;
  assert.fail(`${what}: ${a.length} bytes against ${b.length}, first difference at offset ${at}` +
    ` (${a.subarray(at, at + 8).toString('hex')} against ${b.subarray(at, at + 8).toString('hex')})`);
}
