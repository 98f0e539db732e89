import { describe, expect, it } from 'vitest';
import {
  activeSummaryOf,
  downloadButton,
  exportButton,
  hasSelectedAnnotation,
  isSameFolderAsText,
} from '../../../ui/src/manage/selectionRules';
import {
  initialSelectionsCard,
  type SelectionsCardState,
} from '../../../ui/src/manage/selectionsCardState';
import { gallery, photo } from './fixtures';

describe('the active summary', () => {
  const list = [gallery('a'), gallery('b')];
  it.each([
    ['found', list, { id: 'b' }, 'b'],
    ['gone from the list', list, { id: 'z' }, undefined],
    ['no gallery active', list, {}, undefined],
    ['no list loaded', undefined, { id: 'a' }, undefined],
  ])('%s', (_, galleries, active, expected) => {
    expect(activeSummaryOf(galleries, active)?.id).toBe(expected);
  });
});

it.each([
  [[photo('a.jpg')], false],
  [[photo('a.jpg', { text: '' })], false],
  [[photo('a.jpg'), photo('b.jpg', { text: 'warmer' })], true],
  [[photo('a.jpg', { hasAudio: true })], true],
  [[photo('a.jpg', { hasDrawing: true })], true],
  [[], false],
])('a selected annotation among %j: %s', (photos, expected) => {
  expect(hasSelectedAnnotation(photos)).toBe(expected);
});

it.each([
  ['/home/ana/out', '/home/ana/raw', false],
  ['/home/ana/raw', '/home/ana/raw', true],
  // The same folder written differently passes here; the native side refuses it.
  ['/home/ana/raw/', '/home/ana/raw', false],
  ['/home/ana/RAW', '/home/ana/raw', false],
])('export %j into originals %j counts as the same folder: %s', (exportFolder, originals, same) => {
  expect(isSameFolderAsText(exportFolder, originals)).toBe(same);
});

// The card as the flows and the view hold it, with one field changed per case.
const cardWith = (change: Partial<SelectionsCardState>): SelectionsCardState => ({
  ...initialSelectionsCard,
  activeGallery: { id: 'g1', originalsFolder: '/raw' },
  ...change,
});

describe('the Export button', () => {
  const ready = { exportFolder: '/out', selectedPhotos: [photo('a.jpg')] };
  it.each([
    ['everything set', {}, false, true, false],
    ['no originals folder', { activeGallery: { id: 'g1' } }, false, false, false],
    ['no export folder', { exportFolder: undefined }, false, false, false],
    ['no selection fetched', { selectedPhotos: undefined }, false, false, false],
    ['an empty selection', { selectedPhotos: [] }, false, false, false],
    ['the runner running', {}, true, false, true],
    ['the pre-check or prompt under way', { exportBusy: true }, false, false, true],
    [
      'an export still writing after a reset',
      { exportCommand: 'abandoned' as const },
      false,
      false,
      true,
    ],
  ])('%s', (_, change, runnerRunning, enabled, working) => {
    expect(exportButton({ card: cardWith({ ...ready, ...change }), runnerRunning })).toEqual({
      enabled,
      working,
    });
  });
});

describe('the annotation download button', () => {
  const ready = { annotatedPhotos: [photo('a.jpg', { text: 'nice' })] };
  it.each([
    ['ready', {}, false, true, 'download'],
    ['annotated photos not answered yet', { annotatedPhotos: undefined }, false, false, 'checking'],
    [
      'their fetch failed',
      { annotatedPhotos: undefined, annotatedFailure: { error: 'x' } },
      false,
      false,
      'download',
    ],
    ['none annotated', { annotatedPhotos: [] }, false, false, 'download'],
    ['no originals folder', { activeGallery: { id: 'g1' } }, false, false, 'download'],
    ['no gallery active', { activeGallery: { originalsFolder: '/raw' } }, false, false, 'download'],
    ['running', {}, true, false, 'downloading'],
    [
      'busy while still checking',
      { annotationBusy: true, annotatedPhotos: undefined },
      false,
      false,
      'downloading',
    ],
    [
      'a download still writing after a reset',
      { annotationCommand: 'abandoned' as const },
      false,
      false,
      'downloading',
    ],
  ])('%s', (_, change, runnerRunning, enabled, label) => {
    expect(downloadButton({ card: cardWith({ ...ready, ...change }), runnerRunning })).toEqual({
      enabled,
      label,
    });
  });
});
