import { describe, expect, it } from 'vitest';
import {
  activeSummaryOf,
  downloadButton,
  exportButton,
  hasSelectedAnnotation,
  isSameFolderAsText,
} from '../../../ui/src/manage/selectionRules';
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

describe('the Export button', () => {
  const ready = {
    originalsFolder: '/raw',
    exportFolder: '/out',
    selectedPhotos: [photo('a.jpg')],
    runnerRunning: false,
    busy: false,
    commandInFlight: false,
  };
  it.each([
    ['everything set', {}, true, false],
    ['no originals folder', { originalsFolder: undefined }, false, false],
    ['no export folder', { exportFolder: undefined }, false, false],
    ['no selection fetched', { selectedPhotos: undefined }, false, false],
    ['an empty selection', { selectedPhotos: [] }, false, false],
    ['the runner running', { runnerRunning: true }, false, true],
    ['the pre-check or prompt under way', { busy: true }, false, true],
    ['an export still writing after a reset', { commandInFlight: true }, false, true],
  ])('%s', (_, change, enabled, working) => {
    expect(exportButton({ ...ready, ...change })).toEqual({ enabled, working });
  });
});

describe('the annotation download button', () => {
  const ready = {
    galleryActive: true,
    originalsFolder: '/raw',
    annotatedPhotos: [photo('a.jpg', { text: 'nice' })],
    annotatedPhotosFailed: false,
    runnerRunning: false,
    busy: false,
    commandInFlight: false,
  };
  it.each([
    ['ready', {}, true, 'download'],
    ['annotated photos not answered yet', { annotatedPhotos: undefined }, false, 'checking'],
    ['their fetch failed', { annotatedPhotos: undefined, annotatedPhotosFailed: true }, false, 'download'],
    ['none annotated', { annotatedPhotos: [] }, false, 'download'],
    ['no originals folder', { originalsFolder: undefined }, false, 'download'],
    ['no gallery active', { galleryActive: false }, false, 'download'],
    ['running', { runnerRunning: true }, false, 'downloading'],
    ['busy while still checking', { busy: true, annotatedPhotos: undefined }, false, 'downloading'],
    ['a download still writing after a reset', { commandInFlight: true }, false, 'downloading'],
  ])('%s', (_, change, enabled, label) => {
    expect(downloadButton({ ...ready, ...change })).toEqual({ enabled, label });
  });
});
