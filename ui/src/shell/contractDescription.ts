// What the page and the native side agree on: every command with its argument and answer
// records, the progress events with their records, and the error codes with the text fields
// each carries, written as the native side describes its own records (`varaza-invoke
// --describe`); the test `contract_check` compares the two. Nothing here is imported from the
// rest of the page, so that the check can read this file alone.
type Scalar = 'string' | 'boolean' | 'u32' | 'u64' | 'f32' | 'null' | 'appError';
export type Fields = { readonly [field: string]: Kind };
export type Kind =
  | Scalar
  | { readonly optional: Kind }
  | { readonly list: Kind }
  | { readonly record: Fields }
  | { readonly union: string; readonly cases: { readonly [tag: string]: Fields } }
  | { readonly enum: readonly string[] };

// Absent or null.
const optional = <const K extends Kind>(kind: K) => ({ optional: kind });
const list = <const K extends Kind>(kind: K) => ({ list: kind });
const record = <const F extends Fields>(fields: F) => ({ record: fields });

const imageEntry = record({ path: 'string', fileName: 'string' });

const watermarkPreset = record({
  content: { union: 'kind', cases: { text: { text: 'string' }, logo: { path: 'string' } } },
  position: {
    enum: ['topLeft', 'topRight', 'bottomLeft', 'bottomRight', 'center', 'auto', 'random'],
  },
  opacity: 'f32',
  scale: 'f32',
  margin: 'f32',
  maxDimension: 'u32',
});

const gallerySummary = record({
  id: 'string',
  name: 'string',
  accessToken: 'string',
  createdAt: 'string',
  photoCount: 'u64',
  selectedCount: 'u64',
  annotatedCount: 'u64',
  clientReference: optional('string'),
  targetSelectionCount: optional('u32'),
  lockedAt: optional('string'),
  style: 'string',
});

const selectedPhoto = record({
  id: 'string',
  fileName: 'string',
  annotation: record({
    text: optional('string'),
    hasAudio: 'boolean',
    audioExtension: optional('string'),
    hasDrawing: 'boolean',
  }),
});

const accountSettings = record({
  email: 'string',
  notificationEmail: 'string',
  language: 'string',
  totalPhotoLimit: optional('u32'),
  totalPhotosUsed: 'u32',
});

const service = { serverUrl: 'string', apiKey: 'string' } as const;
const galleryService = { serverUrl: 'string', galleryId: 'string', apiKey: 'string' } as const;
const conflictLists = {
  overwriteFileNames: list('string'),
  skipFileNames: list('string'),
} as const;

const fileRecord = { fileName: 'string', index: 'u64', total: 'u64' } as const;
const fileFailed = { ...fileRecord, error: 'appError' } as const;
const started = { total: 'u64' } as const;
const finished = { succeeded: 'u64', failed: 'u64', skipped: 'u64' } as const;

export const contract = {
  commands: {
    list_images: {
      args: { folder: 'string', extensions: list('string') },
      answer: list(imageEntry),
    },
    list_galleries: { args: service, answer: list(gallerySummary) },
    delete_gallery: { args: galleryService, answer: 'null' },
    unlock_gallery: { args: galleryService, answer: 'null' },
    get_account_settings: { args: service, answer: accountSettings },
    update_notification_email: {
      args: { ...service, notificationEmail: 'string' },
      answer: record({ email: 'string', notificationEmail: 'string' }),
    },
    list_languages: {
      args: { serverUrl: 'string' },
      answer: list(record({ code: 'string', label: 'string' })),
    },
    update_language: {
      args: { ...service, language: 'string' },
      answer: record({ language: 'string' }),
    },
    upload_logo: { args: { ...service, logoPath: 'string' }, answer: 'null' },
    delete_account_logo: { args: service, answer: 'null' },
    publish_gallery: {
      args: {
        serverUrl: 'string',
        publicBaseUrl: 'string',
        name: 'string',
        subtitle: optional('string'),
        date: optional('string'),
        clientReference: optional('string'),
        targetSelectionCount: optional('u32'),
        style: optional('string'),
        allowTextAnnotations: 'boolean',
        allowAudioAnnotations: 'boolean',
        allowDrawingAnnotations: 'boolean',
        sourceFolder: 'string',
        extensions: list('string'),
        preset: watermarkPreset,
        apiKey: 'string',
      },
      answer: record({ galleryId: 'string', url: 'string' }),
    },
    export_selected: {
      args: {
        ...galleryService,
        sourceFolder: 'string',
        outputFolder: 'string',
        selections: list(selectedPhoto),
        additionalExtensions: list('string'),
        includeAnnotations: 'boolean',
        ...conflictLists,
      },
      answer: 'null',
    },
    fetch_selections: { args: galleryService, answer: list(selectedPhoto) },
    download_annotations: {
      args: {
        ...galleryService,
        sourceFolder: 'string',
        selections: list(selectedPhoto),
        ...conflictLists,
      },
      answer: 'null',
    },
    fetch_annotated_photos: { args: galleryService, answer: list(selectedPhoto) },
    precheck_export_conflicts: {
      args: {
        sourceFolder: 'string',
        outputFolder: 'string',
        selections: list(selectedPhoto),
        additionalExtensions: list('string'),
        includeAnnotations: 'boolean',
      },
      answer: list('string'),
    },
    precheck_annotation_conflicts: {
      args: { sourceFolder: 'string', selections: list(selectedPhoto) },
      answer: list('string'),
    },
    read_api_key: { args: {}, answer: optional('string') },
    store_api_key: { args: { apiKey: 'string' }, answer: 'null' },
  },
  events: {
    'watermark://publish-progress': {
      union: 'status',
      cases: {
        started,
        photoUploaded: fileRecord,
        uploadRetrying: { fileName: 'string', attempt: 'u64', attempts: 'u64' },
        interrupted: {
          galleryId: 'string',
          galleryName: 'string',
          uploaded: 'u64',
          total: 'u64',
          url: 'string',
        },
        finished: { galleryId: 'string', url: 'string' },
      },
    },
    'watermark://selection-export-progress': {
      union: 'status',
      cases: {
        started,
        fileDone: fileRecord,
        fileFailed,
        fileSkipped: fileRecord,
        sidecarDone: { fileName: 'string' },
        sidecarFailed: { fileName: 'string', error: 'appError' },
        sidecarSkipped: { fileName: 'string' },
        finished,
      },
    },
    'watermark://annotation-download-progress': {
      union: 'status',
      cases: { started, fileDone: fileRecord, fileFailed, fileSkipped: fileRecord, finished },
    },
  },
  // In the native enumeration's declared order, each with the text fields it carries.
  errors: {
    notADirectory: ['path'],
    directoryReadFailed: ['path', 'detail'],
    outputDirUnavailable: ['path', 'detail'],
    exportOutputSameAsSource: [],
    fontLoadFailed: ['detail'],
    logoUnreadable: ['path', 'detail'],
    logoEmpty: ['path'],
    imageDecodeFailed: ['path', 'detail'],
    imageEncodeFailed: ['path', 'detail'],
    galleryCreateFailed: ['detail'],
    galleryLimitReached: [],
    galleryNameTooLong: [],
    gallerySubtitleTooLong: [],
    clientReferenceTooLong: [],
    invalidTargetSelectionCount: [],
    photoLimitReached: [],
    totalPhotoLimitReached: [],
    photoResolutionExceeded: [],
    thumbnailResolutionExceeded: [],
    invalidPhotoData: [],
    fileNameTooLong: [],
    unauthorized: [],
    appUpdateRequired: [],
    photoUploadFailed: ['fileName', 'detail'],
    selectionsFetchFailed: ['detail'],
    annotationsFetchFailed: ['detail'],
    galleriesFetchFailed: ['detail'],
    accountSettingsFetchFailed: ['detail'],
    invalidNotificationEmail: [],
    notificationEmailUpdateFailed: ['detail'],
    languagesFetchFailed: ['detail'],
    invalidLanguage: [],
    languageUpdateFailed: ['detail'],
    invalidStyle: [],
    galleryDeleteFailed: ['detail'],
    galleryUnlockFailed: ['detail'],
    logoUploadFailed: ['detail'],
    logoDeleteFailed: ['detail'],
    sourcePhotoMissing: ['fileName'],
    unsafeFileName: ['fileName'],
    copyFailed: ['fileName', 'detail'],
    destinationFileExists: ['fileName'],
  },
} as const satisfies {
  commands: { readonly [name: string]: { readonly args: Fields; readonly answer: Kind } };
  events: { readonly [name: string]: Kind };
  errors: { readonly [code: string]: readonly ('path' | 'fileName' | 'detail')[] };
};
