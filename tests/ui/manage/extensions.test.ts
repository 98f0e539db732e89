import { expect, it } from 'vitest';
import { normalizeExtensions } from '../../../ui/src/manage/extensions';

it.each([
  [' .CR2 , xmp,, .XMP ', ['cr2', 'xmp']],
  ['', []],
  [' , ,. ,..', []],
  ['..nef,NEF,Nef', ['nef']],
  ['tif, jpg , TIF', ['tif', 'jpg']],
  ['a.b, .tar.gz', ['a.b', 'tar.gz']],
])('%j gives %j', (text, expected) => {
  expect(normalizeExtensions(text)).toEqual(expected);
});
